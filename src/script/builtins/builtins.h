// The 54 built-in functions: name lookup, the compile-time argument check,
// the static result type and the run-time call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/global_info.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script {

struct RStatement;

enum class BuiltinFunction : uint8_t {
  Assume1, AssumeNoEnum, Noenum, Matches, Clone, Print, Println, Debug, ReadLine, ToString,
  Format, ParseInt, ParseFloat, Run, Thread, Await, Sleep, Exit, FsList, FsRead, FsWrite,
  BytesToString, StringToBytes, RunCommand, RunCommandGetBytes, Not, And, Or, Add, Sub, Mul, Div,
  Mod, Pow, Eq, Gt, Lt, Gtoe, Ltoe, Min, Max, Push, Insert, Pop, Remove, Get, Len, Contains,
  StartsWith, EndsWith, IndexOf, Trim, Substring, Regex,
};
inline constexpr int kBuiltinCount = 54;

namespace builtins {

std::optional<BuiltinFunction> get(std::string_view name);
std::string_view name(BuiltinFunction f);

bool can_take(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info);
VType returns(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info);
VData run(BuiltinFunction f, const std::vector<RStatement>& args, VariableTable& table,
          const GSInfo& info);

}  // namespace builtins
}  // namespace script
