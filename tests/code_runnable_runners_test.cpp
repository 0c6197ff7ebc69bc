// Which runner the compiler chose for each statement, as the tree printer
// shows it: the runners made for a call's shape with the fast paths on, the
// general ones with them off.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/fast_paths.h"
#include "script/code_runnable/dump.h"
#include "support/case_name.h"
#include "support/run_script.h"

namespace {

// The printed tree a build gives: `fast` with the fast paths on, `general`
// when VELK_FAST_PATHS=OFF switched them off.
const char* expected(const char* fast, const char* general) {
  // A build checks just one of the two trees. After a change to the compiler or the printer, both
  // columns need updating, and a mistake in the other one shows up only when the tests run in a
  // build with the opposite setting.
  return base::fast::kOn ? fast : general;
}

// The fields are bare pointers, so they must point at text that outlives the test run. String
// literals do, which also lets googletest copy the cases freely.
struct TreeCase {
  const char* name;
  const char* script;
  // One line per statement, indented two spaces for each level below the top: the kind, a
  // built-in's name for its calls, the runner in square brackets, then whether the result is
  // assigned. The whole text is compared, including the last newline.
  const char* fast;
  const char* general;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TreeCase. Without it a failing case would be shown as the raw bytes of its pointers instead of
// its script.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.script; }

class ChosenRunners : public testing::TestWithParam<TreeCase> {};

// The script is compiled but never run, so a case needs to be valid code only and its result does
// not matter.
TEST_P(ChosenRunners, Are) {
  const TreeCase& c = GetParam();
  auto compiled = velk_test::compile_script(c.script);
  // Must be an ASSERT: the next check dereferences the script, which is empty after a compile
  // error.
  ASSERT_TRUE(compiled.script) << compiled.error;
  EXPECT_EQ(script::dump_tree(compiled.script->main.block), expected(c.fast, c.general))
      << c.script;
}

// Two things differ between the columns. A chosen runner changes only the name in brackets and
// leaves the sub-statements printed, so mul(element, constant) still lists assume1 and get below
// it, each with its own runner. A folded literal loses its lines: [1 2 3 ...] is one Value in the
// fast tree and a List with three Values in the general one. The shape decides the runner: x =
// add(x 1) updates x in place because the target is also the first operand, and the same shape on
// a string gives append. The pop under assume1_of_optional stays a plain built-in in both.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, ChosenRunners,
    testing::Values(TreeCase{"UpdateInPlace", "x = 0\nx = add(x 1)",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall add [update add(read, constant)] assigned\n"
                             "  Variable [read]\n"
                             "  Value [value]\n",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall add [builtin add] assigned\n"
                             "  Variable [read]\n"
                             "  Value [value]\n"},
                    TreeCase{"AppendInPlace", "s = \"\"\ns = add(s \"x\")",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall add [append] assigned\n"
                             "  Variable [read]\n"
                             "  Value [value]\n",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall add [builtin add] assigned\n"
                             "  Variable [read]\n"
                             "  Value [value]\n"},
                    TreeCase{"ElementOperand", "a = [1 2 3 ...]\ni = 1\nmul(assume1(get(a i)) 2)",
                             "Value [value] assigned\n"
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall mul [binary mul(element, constant)]\n"
                             "  BuiltinFunctionCall assume1 [assume1_of_element]\n"
                             "    BuiltinFunctionCall get [get_of_read]\n"
                             "      Variable [read]\n"
                             "      Variable [read]\n"
                             "  Value [value]\n",
                             "List [list] assigned\n"
                             "  Value [value]\n"
                             "  Value [value]\n"
                             "  Value [value]\n"
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall mul [builtin mul]\n"
                             "  BuiltinFunctionCall assume1 [builtin assume1]\n"
                             "    BuiltinFunctionCall get [builtin get]\n"
                             "      Variable [read]\n"
                             "      Variable [read]\n"
                             "  Value [value]\n"},
                    TreeCase{"ComparisonTest", "i = 3\nif gt(i 2) 1 else 2",
                             "Value [value] assigned\n"
                             "If [if]\n"
                             "  BuiltinFunctionCall gt [binary gt(read, constant), test]\n"
                             "    Variable [read]\n"
                             "    Value [value]\n"
                             "  Value [value]\n"
                             "  Value [value]\n",
                             "Value [value] assigned\n"
                             "If [if]\n"
                             "  BuiltinFunctionCall gt [builtin gt]\n"
                             "    Variable [read]\n"
                             "    Value [value]\n"
                             "  Value [value]\n"
                             "  Value [value]\n"},
                    TreeCase{"PushToVariable", "l = [1 ...]\nv = 2\npush(&l v)",
                             "Value [value] assigned\n"
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall push [push_to_variable]\n"
                             "  Variable [reference]\n"
                             "  Variable [read]\n",
                             "List [list] assigned\n"
                             "  Value [value]\n"
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall push [builtin push]\n"
                             "  Variable [reference]\n"
                             "  Variable [read]\n"},
                    TreeCase{"GetIntoItsOwnTuple", "l = [1 ...]\nv = get(l 0)\nv.assume1()",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall get [assign_get_of_read] assigned\n"
                             "  Variable [read]\n"
                             "  Value [value]\n"
                             "BuiltinFunctionCall assume1 [assume1_of_read]\n"
                             "  Variable [read]\n",
                             "List [list] assigned\n"
                             "  Value [value]\n"
                             "BuiltinFunctionCall get [builtin get] assigned\n"
                             "  Variable [read]\n"
                             "  Value [value]\n"
                             "BuiltinFunctionCall assume1 [builtin assume1]\n"
                             "  Variable [read]\n"},
                    TreeCase{"OptionalTakenApart", "l = [1 ...]\nassume1(pop(&l))",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall assume1 [assume1_of_optional]\n"
                             "  BuiltinFunctionCall pop [builtin pop]\n"
                             "    Variable [reference]\n",
                             "List [list] assigned\n"
                             "  Value [value]\n"
                             "BuiltinFunctionCall assume1 [builtin assume1]\n"
                             "  BuiltinFunctionCall pop [builtin pop]\n"
                             "    Variable [reference]\n"},
                    TreeCase{"RunAndIndexOfAVariable", "f = (a int) a\nrun(f 1)\nt = [1 2]\nt.0",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall run [run_of_read]\n"
                             "  Variable [read]\n"
                             "  Value [value]\n"
                             "Value [value] assigned\n"
                             "IndexFixed [index_of_read]\n"
                             "  Variable [read]\n",
                             "Value [value] assigned\n"
                             "BuiltinFunctionCall run [builtin run]\n"
                             "  Variable [read]\n"
                             "  Value [value]\n"
                             "Tuple [tuple] assigned\n"
                             "  Value [value]\n"
                             "  Value [value]\n"
                             "IndexFixed [index]\n"
                             "  Variable [read]\n"}),
    velk_test::CaseName());

// Folding changes the tree itself, not just a runner's name. The braces of { add(1 2) } vanish, so
// the call moves up to the top level, but the call is kept: its constant operands select binary
// add(constant, constant) and the sum is not computed while compiling. Tuples and lists made only
// of constants become a single Value, even with mixed element types as in [1 2 "a"]. The
// single_block runner is no fast path, since the general build picks it too.
INSTANTIATE_TEST_SUITE_P(
    Folding, ChosenRunners,
    testing::Values(TreeCase{"SingleStatementBlockUnwrapped", "{ add(1 2) }",
                             "BuiltinFunctionCall add [binary add(constant, constant)]\n"
                             "  Value [value]\n"
                             "  Value [value]\n",
                             "Block [single_block]\n"
                             "  BuiltinFunctionCall add [builtin add]\n"
                             "    Value [value]\n"
                             "    Value [value]\n"},
                    // An assigned block stays, and runs its one statement.
                    TreeCase{"AssignedSingleStatementBlock", "x = { 1 }",
                             "Block [single_block] assigned\n"
                             "  Value [value]\n",
                             "Block [single_block] assigned\n"
                             "  Value [value]\n"},
                    TreeCase{"TupleOfConstantsFolded", "[1 2 \"a\"]", "Value [value]\n",
                             "Tuple [tuple]\n"
                             "  Value [value]\n"
                             "  Value [value]\n"
                             "  Value [value]\n"},
                    TreeCase{"ListOfConstantsFolded", "[1 2 ...]", "Value [value]\n",
                             "List [list]\n"
                             "  Value [value]\n"
                             "  Value [value]\n"}),
    velk_test::CaseName());

// Every kind but a library call (which needs a library), with its
// sub-statements: no fast path applies, so both builds print the same.
constexpr const char* kEachKind =
    "Value [value] assigned\n"
    "For [for]\n"
    "  Value [value]\n"
    "  Tuple [tuple]\n"
    "    Variable [read]\n"
    "    Variable [read]\n"
    "Loop [loop]\n"
    "  Tuple [tuple]\n"
    "    Variable [read]\n"
    "Switch [switch]\n"
    "  Variable [read]\n"
    "  Variable [read]\n"
    "Match [match]\n"
    "  Variable [read]\n"
    "  Variable [read]\n"
    "EnumVariant [enum_variant] assigned\n"
    "  Variable [read]\n"
    "Value [value]\n"
    "FunctionCall [call]\n"
    "  Variable [read]\n"
    "IndexFixed [index]\n"
    "  Tuple [tuple]\n"
    "    Variable [read]\n"
    "    Variable [read]\n"
    "List [list]\n"
    "  Variable [read]\n"
    "  Value [value]\n"
    "Block [block]\n"
    "  Variable [read]\n"
    "  Variable [read]\n"
    "Variable [reference] assigned\n"
    "Value [value] assigned through 1 reference\n";

// Each statement is written to miss the fast paths. [x x].1 indexes a tuple built on the spot,
// where t.0 on a variable would get index_of_read; [x 2 ...] contains a read, so it cannot fold
// into a Value; { x x } has two statements, so it is not unwrapped. The lines follow the script's
// order: the fn definition is the unassigned Value before FunctionCall, and *r = 2 gives the last
// line, assigned through 1 reference. The case types of the switch are not printed, only its
// subject and its action. A new fast path that matches one of these shapes would make the columns
// differ.
INSTANTIATE_TEST_SUITE_P(Kinds, ChosenRunners,
                         testing::Values(TreeCase{
                             "EachKind",
                             "x = 1\nfor i 3 [i x]\nloop [x]\nswitch x { int x }\n"
                             "match x { x x }\ne = Foo: x\nfn f(a int) a\nf(x)\n[x x].1\n"
                             "[x 2 ...]\n{ x x }\nr = &x\n*r = 2",
                             kEachKind, kEachKind}),
                         velk_test::CaseName());

}  // namespace
