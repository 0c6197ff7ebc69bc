// Private interface between the built-in frame (builtins.cpp) and the group
// files. Each group answers the three operations for its own ids only; the
// frame routes every id to exactly one group, so a group never sees an id of
// another group (if it does, that is an internal error).
#pragma once

#include <vector>

#include "script/builtins/builtins.h"
#include "script/global_info.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script {
struct RStatement;
}

namespace script::builtins {

#define VELK_BUILTIN_GROUP(group)                                                         \
  bool can_take_##group(BuiltinFunction f, const std::vector<VType>& args,                \
                        const GlobalScriptInfo& info);                                    \
  VType returns_##group(BuiltinFunction f, const std::vector<VType>& args,                \
                        const GlobalScriptInfo& info);                                    \
  VData run_##group(BuiltinFunction f, const std::vector<RStatement>& args,               \
                    VariableTable& table, const GSInfo& info);

// assume1, assume_no_enum, noenum, matches, clone, run, thread, await, sleep, exit
VELK_BUILTIN_GROUP(functions)  // functions.cpp
// print, println, debug, read_line, to_string, format, parse_int, parse_float
VELK_BUILTIN_GROUP(console)  // console.cpp
// sleep, exit, fs_list, fs_read, fs_write, bytes_to_string, string_to_bytes,
// run_command, run_command_get_bytes
VELK_BUILTIN_GROUP(system)  // system.cpp
// not, and, or, add, sub, mul, div, mod, pow, eq, gt, lt, gtoe, ltoe, min, max
VELK_BUILTIN_GROUP(numbers)  // numbers.cpp
// push, insert, pop, remove, get, len
VELK_BUILTIN_GROUP(lists)  // lists.cpp
// contains, starts_with, ends_with, index_of, trim, substring, regex
VELK_BUILTIN_GROUP(text)  // text.cpp

#undef VELK_BUILTIN_GROUP

}  // namespace script::builtins
