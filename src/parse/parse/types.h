// The type reader: one type of the script's type syntax, as scripts and
// libraries write them.
#pragma once

#include <vector>

#include "parse/file.h"
#include "parse/parse/errors.h"
#include "script/val_type.h"

namespace parse {

struct TypeRead {
  script::VType type;
  bool closed = false;  // a ")" that ended the type has been read
};

struct SingleTypeRead {
  script::VSingleType type;
  bool closed = false;
};

// A whole type ("/"-separated alternatives). `in_args`: a ")" that follows a
// name closes an enclosing list and is read.
Result<TypeRead, ParseError> parse_type_adv(File& file, bool in_args);
Result<SingleTypeRead, ParseError> parse_single_type_adv(File& file, bool in_args);

// The argument lists of the signatures of one function-type group: one
// alternative of each argument type, the first varying slowest.
std::vector<std::vector<script::VSingleType>> get_all_single_types(
    const std::vector<script::VType>& args);

}  // namespace parse
