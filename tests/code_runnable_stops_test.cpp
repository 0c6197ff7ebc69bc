// Runs that cannot go on end in a clear fatal stop, never in undefined
// behaviour; runs that can go on do.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using velk_test::script_value;

struct StopCase {
  const char* script;
  const char* message;  // a regular expression for standard error
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.script; }

class FatalStop : public testing::TestWithParam<StopCase> {};

TEST_P(FatalStop, ExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto c = velk_test::compile_script(GetParam().script);
  ASSERT_TRUE(c.script) << c.error;
  EXPECT_EXIT(c.script->run({}), testing::ExitedWithCode(101), GetParam().message)
      << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FatalStop,
    testing::Values(
        // x is declared by a branch that never ran: it still holds [].
        StopCase{"if false x = true if x 1 else 2",
                 "if condition is not a bool \\(was a variable read before any assignment"},
        StopCase{"if false t = [1 2] t.1",
                 "fixed index 1 has no element \\(was a variable read before any assignment"},
        StopCase{"x = 1 if false r = &x *r = 2",
                 "cannot assign through a dereference: the value is no reference"},
        // A function value that calls itself without end.
        StopCase{"f = () 0 f = () run(f) run(f)", "stack overflow: too many nested calls"},
        StopCase{"f = () [1] f = () { for x f [] [1] } run(f)",
                 "stack overflow: too many nested calls"},
        // On a script thread the stop ends the thread; awaiting it stops the waiter.
        StopCase{"f = () 0 f = () run(f) await(thread(f))",
                 "stack overflow: too many nested calls"}),
    velk_test::CaseName());

TEST(NoStop, ForOverValuesWithoutItemsRunsNoPass) {
  // int/float admits the loop; a float has no items.
  EXPECT_EQ(script_value("x = if false 1 else 1.5 n = 0 for i x n = add(n 1) n"), "0");
  // A variable no assignment reached holds the empty tuple: no items either.
  EXPECT_EQ(script_value("if false l = [1 2 ...] n = 0 for i l n = add(n 1) n"), "0");
}

TEST(NoStop, DeepButBoundedRecursionRuns) {
  // A recursion of two hundred levels stays within the stack, also with
  // sanitizer frames.
  EXPECT_EQ(script_value("n = 0 f = () 0 f = () if lt(n 200) { n = add(n 1) run(f) } else n "
                         "run(f)"),
            "200");
  // As deep as the parser nests statements.
  std::string nested = "0";
  for (int i = 0; i < 240; i++) nested = "add(1 " + nested + ")";
  EXPECT_EQ(script_value(nested), "240");
}

}  // namespace
