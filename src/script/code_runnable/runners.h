// Internal to the interpreter (code_runnable/): how statements are run. Each
// kind of operation has a runner, and each runner comes with a statement
// runner that yields its value and one that assigns it, so that every kind
// has call sites of its own. The shortcuts (shortcuts.cpp) add runners for
// the calls most loops are made of.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "script/code_runnable.h"

namespace script::interpreter {

using E = RStatementEnum;

// The operation's payload; its runner was chosen for this kind.
template <typename T>
const T& payload(const E& op) {
  return *op.get<T>();
}

// The view of a call's argument statements that a built-in runs them through.
inline builtins::Args args_of(const std::vector<RStatement>& args, VariableTable& table,
                              const GSInfo& info) {
  return builtins::Args(args.data(), args.size(), table, info);
}

// The interpreter holds no cell while a statement runs, so its reads and
// stores never meet a cell this thread holds.
inline VData read(VariableCell& cell) { return read_value(cell); }
inline void store(VariableCell& cell, VData& value) { store_value(cell, value); }

// An assignment through `derefs` references, starting at the cell of `slot`.
void store_through(VariableTable& table, uint64_t slot, uint64_t derefs, VData value);

// A statement with its operation's runner built in.
template <E::Runner op>
VData yielding(const RStatement& s, VariableTable& table, const GSInfo& info) {
  return op(*s.statement, table, info);
}

template <E::Runner op>
VData assigning(const RStatement& s, VariableTable& table, const GSInfo& info) {
  VData value = op(*s.statement, table, info);
  const auto& [slot, derefs] = *s.output_to;
  if (derefs == 0) {
    store(*cell_at(table, slot), value);
  } else {
    store_through(table, slot, derefs, std::move(value));
  }
  return VData();
}

template <E::Runner op, E::Test test = nullptr>
inline constexpr E::Runners kRunners{op, yielding<op>, assigning<op>, test};

// The runners of operation runner `op` (and comparison `test`), one static
// set per runner.
template <E::Runner op, E::Test test = nullptr>
constexpr const E::Runners* runners_of() {
  return &kRunners<op, test>;
}

// ---- Each kind's runners, as its entry in the list gives them (kinds.h) ----

// The operation runner of a kind's run function, which takes its payload.
template <typename T, VData (*run)(const T&, VariableTable&, const GSInfo&)>
[[gnu::always_inline]] inline VData run_payload(const E& op, VariableTable& table,
                                                const GSInfo& info) {
  return run(payload<T>(op), table, info);
}

// The runners of kind T's run function.
template <typename T, auto run>
constexpr const E::Runners* kind_runners() {
  return runners_of<run_payload<T, run>>();
}

// `Runs`: the kind has one set of runners, made from its run function.
struct Runs {};
template <auto run, typename T>
const E::Runners* runners_by(Runs, const T&) {
  return kind_runners<T, run>();
}

// `Chooses`: the kind's chooser picks the runners for the node.
struct Chooses {};
template <auto choose, typename T>
const E::Runners* runners_by(Chooses, const T& x) {
  return choose(x);
}

// ---- The shortcuts (shortcuts.cpp) ----

// Notes how fused runners have the call's first two arguments (x.fused),
// when the fast paths are on.
void fuse(E::BuiltinFunctionCall& x);
// The runners of a built-in call: the built-in's own run function, or a
// fused runner for arithmetic, comparisons, and get and assume1 on a
// variable or an element (after `fuse`).
const E::Runners* builtin_runners(const E::BuiltinFunctionCall& x);
// A constant index: `t.i`. The runners of one: on a variable, its element
// read where it stands.
VData run_index(const E& op, VariableTable& table, const GSInfo& info);
const E::Runners* index_runners(const E::IndexFixed& x);
// A statement runner for an assignment that a shortcut serves better than
// its operation's assigning runner, or null.
RStatement::Runner assigning_shortcut(const RStatement& s);

// ---- The runners' names, for the tree printer (dump.cpp) ----
//
// Each set of operation runners and each statement runner of a shortcut,
// named after its function, with the built-in and the operands that a
// template of it is made for ("run_binary add(read, constant)"). Only the
// printer asks for them, never a run.
struct NamedRunners {
  const E::Runners* runners;  // null for a kind whose chooser picks the runners
  const char* name;
};
// The interpreter's: those of each kind's run function, and those that the
// choosers of Variable and Block pick.
std::span<const NamedRunners> interpreter_runners();
struct RunnerNames {
  std::vector<std::pair<const E::Runners*, std::string>> sets;
  std::vector<std::pair<RStatement::Runner, std::string>> statements;
};
// Adds the names of the runners that the shortcuts make.
void name_shortcuts(RunnerNames& names);

}  // namespace script::interpreter
