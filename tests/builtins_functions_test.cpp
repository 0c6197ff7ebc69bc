// assume1, assume_no_enum, noenum, matches, clone and run, through whole
// scripts: values, static types, compile-time warnings and fatal stops.
#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using velk_test::compile_script;
using velk_test::run_script;

struct Case {
  const char* script;
  const char* value;
  const char* output;  // standard error of compiling (twice) and running
};

class FunctionsScript : public testing::TestWithParam<Case> {};

TEST_P(FunctionsScript, GivesValueAndOutput) {
  auto r = run_script(GetParam().script);
  EXPECT_TRUE(r.compiled) << GetParam().script << "\n" << r.value;
  EXPECT_EQ(r.value, GetParam().value) << GetParam().script;
  EXPECT_EQ(r.output, GetParam().output) << GetParam().script;
}

#define NEVER_EMPTY(T)                                                                  \
  "Warn: calling assume1 on a value of type " T                                         \
  ", which will never be a length-0 tuple and therefore cannot fail.\n"
#define NEVER_ENUM(T)                                                                   \
  "Warn: calling assume_no_enum on a value of type " T                                  \
  ", which will never be an enum and therefore cannot fail.\n"
#define ALWAYS_ENUM(T) "Warn: calling assume_no_enum on a value of type " T ", which will always be an enum!\n"
#define ALWAYS_EMPTY(T) "Warn: calling assume1 on a value of type " T ", which will always be a length-0 tuple!\n"
#define UNCHECKED "Warn: Function inputs aren't type checked yet!)\n"

// The main body compiles twice, so every warning shows twice.
INSTANTIATE_TEST_SUITE_P(
    Scripts, FunctionsScript,
    testing::Values(
        Case{"assume1(5)", "5", NEVER_EMPTY("int") NEVER_EMPTY("int")},
        Case{"x: []/[int] = [3]\nassume1(x \"no x\")", "3", ""},
        // the message is evaluated only when the assumption fails
        Case{"x: []/[int] = [3]\nassume1(x { println(\"side\") \"m\" })", "3", ""},
        Case{"v: string/Err(string) = \"a\"\nassume_no_enum(v)", "\"a\"", ""},
        Case{"assume_no_enum(\"a\")", "\"a\"", NEVER_ENUM("string") NEVER_ENUM("string")},
        // warnings print types without the tables: Err shows as its number
        Case{"v: Err(string) = Err: \"x\"\nnoenum(v)", "\"x\"", ""},
        Case{"noenum(5)", "5", ""},
        // assume1 looks through a custom type to the tuples it stands for
        Case{"type Q []/[int]\nq: Q = [3]\nx = assume1(q)\ndebug(x)", "[]", "int :: int :: 3\n"},
        Case{"v: string/Err(string) = Err: \"x\"\ndebug(noenum(v))", "[]",
             "string :: string :: \"x\"\n"},
        Case{"[matches(true) matches(false) matches([]) matches(7)]", "[[true] [] [] [7]]", ""},
        Case{"debug(matches(7))", "[]", "[]/[int] :: [int] :: [7]\n"},
        Case{"x = 1\nc = clone(&x)\nx = 2\n[c x]", "[1 2]", ""},
        Case{"f = (a int b int) add(a b)\nrun(f 1 2)", "3", UNCHECKED UNCHECKED},
        // static types: int for int, the union for int/string, a fitting list applies
        Case{"f = (a int/string) a\ndebug(run(f 3))", "[]", UNCHECKED UNCHECKED "int :: int :: 3\n"},
        Case{"f = (a int/string) a\nx: int/string = \"s\"\ndebug(run(f x))", "[]",
             UNCHECKED UNCHECKED "int/string :: string :: \"s\"\n"},
        Case{"f = (a [int/string ...]) len(a)\nx = [1 2 ...]\ndebug(run(f x))", "[]",
             UNCHECKED UNCHECKED "int :: int :: 2\n"}),
    velk_test::CaseName());

TEST(FunctionsCompile, RejectsAndWarnsFirst) {
  EXPECT_FALSE(compile_script("y = [1 \"a\"]\nassume1(y)").script);
  auto c = compile_script("x = 1\nassume1(x 5)");
  EXPECT_FALSE(c.script);
  EXPECT_EQ(c.warnings, NEVER_EMPTY("int"));
  for (const char* s : {"x = 1\nclone(x)", "f = (a int b int) a\nrun(f 1)", "run(5)", "run()",
                        "await(1)", "assume1()", "assume_no_enum(1 2)", "noenum(1 2)",
                        "type P [int int]\np: P = [1 2]\nassume1(p)"}) {
    EXPECT_FALSE(compile_script(s).script) << s;
  }
}

TEST(FunctionsCompile, AlwaysWarnings) {
  EXPECT_EQ(compile_script("v: Err(string) = Err: \"x\"\nassume_no_enum(v)").warnings,
            std::string(ALWAYS_ENUM("0(string)")) + ALWAYS_ENUM("0(string)"));
  EXPECT_EQ(compile_script("assume1([])").warnings,
            std::string(ALWAYS_EMPTY("[]")) + ALWAYS_EMPTY("[]"));
}

// Runs `text` with standard error left alone, for death tests: the stop's
// message must reach the real stream.
void run_uncaptured(const char* text) {
  auto c = velk_test::compile_script(text);
  if (c.script) c.script->run({});
}

class FunctionsStop : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FunctionsStop, FailedAssumptions) {
  EXPECT_EXIT(run_uncaptured("x: []/[int] = []\nassume1(x \"no x\")"), testing::ExitedWithCode(101),
              "ASSUMPTION FAILED: assume1 :: no x\n");
  EXPECT_EXIT(run_uncaptured("assume1([])"), testing::ExitedWithCode(101),
              "ASSUMPTION FAILED: assume1 :: \n");
  // As an operand of arithmetic, where a present value is read in place.
  EXPECT_EXIT(run_uncaptured("x: []/[int] = []\nadd(x.assume1() 1)"),
              testing::ExitedWithCode(101), "ASSUMPTION FAILED: assume1 :: \n");
  // Elements, popped and removed values taken apart at once; the message
  // runs only when nothing was there, and the list is not read twice.
  for (const char* script :
       {"l = [1 ...] i = 3 mul(assume1(get(l i) \"none\") 2)",
        "l = [1 ...] assume1(get(l 1) \"none\")", "l = [1 ...] pop(&l) assume1(pop(&l) \"none\")",
        "l = [1 ...] assume1(remove(&l 4) \"none\")", "assume1(matches(false) \"none\")"}) {
    EXPECT_EXIT(run_uncaptured(script), testing::ExitedWithCode(101),
                "ASSUMPTION FAILED: assume1 :: none\n")
        << script;
  }
  EXPECT_EXIT(run_uncaptured("v: string/Err(string) = Err: \"gone\"\nassume_no_enum(v \"why\")"),
              testing::ExitedWithCode(101),
              "ASSUMPTION FAILED: assume_no_enum :: found Err: \"gone\" :: why\n");
}

// run never hands a body a value its parameters were not typed for.
TEST_F(FunctionsStop, RunArgumentThatDoesNotFit) {
  EXPECT_EXIT(run_uncaptured("f = (a int) a\nrun(f 2.5)"), testing::ExitedWithCode(101),
              "run: argument 1 \\(2.5, of type float\\) does not fit the parameter's type int");
}

}  // namespace
