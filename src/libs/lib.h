// A started library: a child process that registered functions in its
// start-up handshake and answers calls over its standard input and output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/limits.h"
#include "base/result.h"
#include "libs/pipe_io.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace libs {

struct LibFunction {
  std::string name;
  std::vector<script::VType> args;
  script::VType out;
};

// What starting a library needs: the program (no arguments, the inherited
// environment) and the directory it runs in.
struct LibCommand {
  std::filesystem::path program;
  std::optional<std::filesystem::path> working_dir;
};

// Why a library could not be started.
struct LaunchError {
  struct SpawnFailed {
    int error;  // errno
  };
  struct NoStdio {};
  std::variant<SpawnFailed, NoStdio> v;

  std::string to_string() const;
};

using base::kHandshakeLineLimit;  // base/limits.h
using base::kMaxLibFunctions;

class Lib {
 public:
  // Starts the library and runs the handshake, which reads and extends the
  // script's enum-variant table. A library that breaks the handshake is a
  // fatal stop; only a failed start is an error value.
  static base::Result<std::unique_ptr<Lib>, LaunchError> launch(
      LibCommand command, script::EnumVariantTable& enum_variants);

  struct Parts;  // what launch hands to the constructor
  explicit Lib(Parts parts);
  ~Lib();  // release: closes the library's input, never waits
  Lib(const Lib&) = delete;
  Lib& operator=(const Lib&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<LibFunction>& functions() const { return functions_; }

  // One call: writes "f", the one-byte number `fn` and `args`, then reads
  // one value back, holding the input lock and then the output lock
  // throughout. Any broken exchange is a fatal stop; a call that stopped
  // half-way marks the library broken, so later calls stop instead of
  // reading the rest of its answer as theirs.
  script::VData call(uint64_t fn, const std::vector<script::VData>& args);

 private:
  std::string name_;
  pid_t pid_;
  std::mutex in_mutex_;  // taken first
  PipeWriter in_;
  std::mutex out_mutex_;  // taken second
  BufferedReader out_;
  bool broken_ = false;  // guarded by both locks
  std::vector<LibFunction> functions_;
};

struct Lib::Parts {
  std::string name;
  pid_t pid;
  PipeWriter in;
  BufferedReader out;
  std::vector<LibFunction> functions;
};

}  // namespace libs
