// A started library: a child process that registered functions and answers
// calls over its standard input and output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/val_data.h"
#include "script/val_type.h"

namespace libs {

struct LibFunction {
  std::string name;
  std::vector<script::VType> args;
  script::VType out;
};

class Lib {
 public:
  ~Lib();  // release: closes the library's input, never waits

  const std::string& name() const { return name_; }
  const std::vector<LibFunction>& functions() const { return functions_; }

  // One call in the call framing: writes function `fn` and `args`, reads one
  // value back, holding the input lock and then the output lock throughout.
  script::VData call(uint64_t fn, const std::vector<script::VData>& args);

 private:
  std::string name_;
  std::vector<LibFunction> functions_;
};

}  // namespace libs
