// The tree printer for tests: kinds from their list, runners by the names
// that the interpreter and the shortcuts give them (runners.h).
#include "script/code_runnable/dump.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/overload.h"
#include "script/code_runnable/runners.h"

namespace script {
namespace {

using E = RStatementEnum;

// Indexed by the variant's index in `node`, which works because the variant and these names follow
// the same list in the same order.
constexpr const char* kKindNames[] = {
#define VELK_KIND(kind, held, how, runner) #kind,
    VELK_RUNNABLE_KINDS(VELK_KIND)
#undef VELK_KIND
};

// Every runner's name, gathered the first time a tree is printed.
const interpreter::RunnerNames& runner_names() {
  static const interpreter::RunnerNames names = [] {
    interpreter::RunnerNames all;
    // A kind whose runners are picked by a chooser has a null entry here and is skipped; the
    // runners it picks have entries of their own or come from the shortcuts.
    for (const auto& [runners, name] : interpreter::interpreter_runners())
      if (runners) all.sets.emplace_back(runners, name);
    interpreter::name_shortcuts(all);
    return all;
  }();
  return names;
}

// Runners are told apart by address. Those named for whole statements are tried first, since such
// a runner need not belong to the operation's own set.
std::string_view full_runner_name(const RStatement& s) {
  const interpreter::RunnerNames& names = runner_names();
  for (const auto& [runner, name] : names.statements)
    if (s.runner() == runner) return name;
  const E::Runners* set = s.statement->runners();
  // The set's name fits only its yielding and assigning runners. Any other runner reaching this
  // point is reported as unnamed, so a test does not see the general runner's name for it.
  if (s.runner() != set->yielding && s.runner() != set->assigning) return "unnamed";
  for (const auto& [runners, name] : names.sets)
    if (set == runners) return name;
  return "unnamed";
}

// The name of the runner that runs `s`, without the "run_" that begins
// every runner's name; "unnamed" for one that no table names.
std::string runner_name(const RStatement& s) {
  std::string_view name = full_runner_name(s);
  // A block of one statement shows as "single_block", from "run_single_block"; a name without the
  // prefix stays whole.
  if (name.substr(0, 4) == "run_") name.remove_prefix(4);
  return std::string(name);
}

void node(const RStatement& s, int depth, std::string& out);

void nodes(const std::vector<RStatement>& statements, int depth, std::string& out) {
  for (const RStatement& s : statements) node(s, depth, out);
}

// Prints the children in the order they are held, by mutual recursion with `node`. Values and
// variables have none and end the recursion.
void sub_statements(const E& op, int depth, std::string& out) {
  auto one = [&](const RStatement& s) { node(s, depth, out); };
  auto all = [&](const std::vector<RStatement>& statements) { nodes(statements, depth, out); };
  op.visit(base::Overload{
      [](const E::Value&) {},
      [&](const E::Tuple& x) { all(x.elements); },
      [&](const E::List& x) { all(x.elements); },
      [](const E::Variable&) {},
      [&](const E::FunctionCall& x) { all(x.args); },
      [&](const E::BuiltinFunctionCall& x) { all(x.args); },
      [&](const E::LibFunctionCall& x) { all(x.args); },
      [&](const E::Block& x) { all(x.block.statements); },
      [&](const E::If& x) {
        one(x.condition);
        one(x.then);
        if (x.otherwise) one(*x.otherwise);
      },
      [&](const E::Loop& x) { one(x.body); },
      [&](const E::For& x) {
        one(x.container);
        one(x.body);
      },
      [&](const E::Switch& x) {
        one(x.switched);
        // Only the action is a statement; the case's type, in `first`, is not printed.
        for (const auto& c : x.cases) one(c.second);
      },
      [&](const E::Match& x) {
        // Conditions and actions alternate at one depth, so two arms give four sibling subtrees.
        for (const auto& [condition, action] : x.arms) {
          one(condition);
          one(action);
        }
      },
      [&](const E::IndexFixed& x) { one(x.statement); },
      [&](const E::EnumVariant& x) { one(x.inner); },
  });
}

void node(const RStatement& s, int depth, std::string& out) {
  const E& op = *s.statement;
  out.append(2 * static_cast<size_t>(depth), ' ');
  out += kKindNames[op.v.index()];
  if (const auto* call = op.get<E::BuiltinFunctionCall>()) {
    out += ' ';
    out += builtins::name(call->builtin);
  }
  out += " [" + runner_name(s);
  // This tells what the operation offers, not what runs: `condition_holds` passes the test by when
  // the statement also assigns.
  if (op.runners()->test) out += ", test";
  out += ']';
  // Not the slot: slot numbers follow from how the compiler hands them out.
  if (s.output_to) {
    // Zero dereferences print just "assigned", one prints "assigned through 1 reference", and two
    // print "assigned through 2 references".
    uint64_t derefs = s.output_to->second;
    out += " assigned";
    if (derefs != 0)
      out += " through " + std::to_string(derefs) + (derefs == 1 ? " reference" : " references");
  }
  out += '\n';
  sub_statements(op, depth + 1, out);
}

}  // namespace

// The block itself gets no line: its statements start at depth 0, and an empty block gives an
// empty string.
std::string dump_tree(const RBlock& block) {
  std::string out;
  nodes(block.statements, 0, out);
  return out;
}

}  // namespace script
