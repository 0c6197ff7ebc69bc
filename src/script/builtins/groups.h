// Private interface between the built-in frame (builtins.cpp) and the group
// files, one per group of built-ins. Each group answers the argument check
// and the result type for its own ids only: the frame routes every id to
// exactly one group, so an id of another group reaching a group is an
// internal error. Each built-in runs through its own function (builtins.h).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "script/builtins/builtins.h"
#include "script/global_info.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script::builtins {

// functions.cpp
bool can_take_functions(BuiltinFunction f, const std::vector<VType>& args,
                        const GlobalScriptInfo& info);
VType returns_functions(BuiltinFunction f, const std::vector<VType>& args,
                        const GlobalScriptInfo& info);

// console.cpp
bool can_take_console(BuiltinFunction f, const std::vector<VType>& args,
                      const GlobalScriptInfo& info);
VType returns_console(BuiltinFunction f, const std::vector<VType>& args,
                      const GlobalScriptInfo& info);

// system.cpp
bool can_take_system(BuiltinFunction f, const std::vector<VType>& args,
                     const GlobalScriptInfo& info);
VType returns_system(BuiltinFunction f, const std::vector<VType>& args,
                     const GlobalScriptInfo& info);

// numbers.cpp
bool can_take_numbers(BuiltinFunction f, const std::vector<VType>& args,
                      const GlobalScriptInfo& info);
VType returns_numbers(BuiltinFunction f, const std::vector<VType>& args,
                      const GlobalScriptInfo& info);

// lists.cpp
bool can_take_lists(BuiltinFunction f, const std::vector<VType>& args,
                    const GlobalScriptInfo& info);
VType returns_lists(BuiltinFunction f, const std::vector<VType>& args,
                    const GlobalScriptInfo& info);

// text.cpp
bool can_take_text(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info);
VType returns_text(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info);

// ---- Helpers shared by the groups (builtins.cpp; see also group_args.h) ----

// `t` with every custom-type alternative replaced by the alternatives of its
// definition, recursively. A definition that reaches itself again adds
// nothing the second time, so recursive types terminate.
VType expand_custom(const VType& t, const GlobalScriptInfo& info);
// The run guard on the argument count: an internal error unless `args` has
// exactly `count` statements.
void expect_args(BuiltinFunction f, const Args& args, size_t count);
// An internal error naming the built-in and the failed check.
[[noreturn]] void guard_failed(BuiltinFunction f, std::string_view check);
// The internal error of a built-in run without its argument `i`.
[[noreturn]] void missing_argument(BuiltinFunction f, size_t i);

}  // namespace script::builtins
