// The start-up handshake of a library, from the "i" line to
// "init_finished". Every broken step is a fatal stop.
#pragma once

#include <string>
#include <vector>

#include "libs/lib.h"
#include "libs/pipe_io.h"
#include "script/val_type.h"

namespace libs {

struct Handshake {
  std::string name;  // trimmed
  std::vector<LibFunction> functions;
};

Handshake run_handshake(PipeWriter& in, BufferedReader& out,
                        script::EnumVariantTable& enum_variants);

// Reads one registration line's text after its "(" (argument types, ")",
// result type) into `fn`.
struct SignatureError {
  std::string message;  // the stop's
};
std::optional<SignatureError> parse_signature(const std::string& text, LibFunction& fn);

}  // namespace libs
