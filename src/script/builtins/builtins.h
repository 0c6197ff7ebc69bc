// The 54 built-in functions: name lookup, the compile-time argument check,
// the static result type and the run-time call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/builtins/args.h"
#include "script/builtins/list.h"
#include "script/global_info.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script {

struct FunctionBody;

enum class BuiltinFunction : uint8_t {
#define X(id, name, group, run, effect) id,
  VELK_BUILTINS(X)
#undef X
};
inline constexpr int kBuiltinCount = 0
#define X(id, name, group, run, effect) +1
    VELK_BUILTINS(X)
#undef X
    ;

namespace builtins {

std::optional<BuiltinFunction> get(std::string_view name);
std::string_view name(BuiltinFunction f);
// True for the built-ins that only read their arguments and compute.
bool only_computes(BuiltinFunction f);

bool can_take(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info);
VType returns(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info);
// The run function of every built-in, named in the list and defined in its
// group's file: it runs the built-in on its unevaluated argument statements.
#define X(id, name, group, run, effect) VData run(const Args& args);
VELK_BUILTINS(X)
#undef X

// The built-ins whose result is a one-element tuple for something and the
// empty tuple for nothing (get, pop, remove, matches): each runs as its run
// function does, but gives what the tuple would hold, for callers that take
// it apart at once (`assume1`); null for every other built-in.
using OptionalRun = std::optional<VData> (*)(const Args& args);
OptionalRun optional_run(BuiltinFunction f);
std::optional<VData> take_get(const Args& args);
std::optional<VData> take_pop(const Args& args);
std::optional<VData> take_remove(const Args& args);
std::optional<VData> take_matches(const Args& args);
// The stop of `assume1(args...)` whose value held nothing; its message
// (argument 1) runs now.
[[noreturn]] void assume1_failed(const Args& args);

// Stores argument i of `run` into the parameter cell of `f`, once its
// run-time type is checked against the parameter's (the compiler does not
// compare them): a value that does not fit stops the run.
void pass_run_argument(const FunctionBody& f, size_t i, VData value, VariableTable& table,
                       const GSInfo& info);

// The built-ins that evaluate both of their two arguments, in order, and
// then compute from the two values alone (arithmetic, comparison, equality):
// that computation, for callers that have the values at hand; null for
// every other built-in.
using BinaryOp = VData (*)(const VData& left, const VData& right);
BinaryOp binary_op(BuiltinFunction f);

}  // namespace builtins
}  // namespace script
