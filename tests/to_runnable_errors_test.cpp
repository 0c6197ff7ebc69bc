// Every compile error with its exact text, and the compiler's warnings.
#include <gtest/gtest.h>

#include <string>

#include "script/to_runnable.h"
#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using velk_test::compile_script;

// Without a `name` field, CaseName names a case by its index and the words of `script`.
struct ErrorCase {
  const char* script;
  const char* message;
};

// The cases below run as the suite "Scripts/CompileError". The plain TEST(CompileError, ...) tests
// use testing::Test and form a separate suite, so gtest sees no two fixture classes in one suite.
class CompileError : public testing::TestWithParam<ErrorCase> {};

TEST_P(CompileError, HasExactText) {
  auto c = compile_script(GetParam().script);
  ASSERT_FALSE(c.script) << GetParam().script;
  EXPECT_EQ(c.error, GetParam().message) << GetParam().script;
}

// Case names carry the index, as in "0_x" and "1_nothing_y", so a case inserted in the middle
// renames those after it. In the dereference messages the type and the count stand side by side:
// "&int2 times" is the type &int, dereferenced twice.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CompileError,
    testing::Values(
        ErrorCase{"x", "Cannot use variable \"x\" as it isn't defined (yet?)."},
        // The argument is compiled before the name is looked at.
        ErrorCase{"nothing(y)", "Cannot use variable \"y\" as it isn't defined (yet?)."},
        ErrorCase{"nothing(1)", "Cannot use function \"nothing\" as it isn't defined (yet?)."},
        // A named function cannot call itself by name.
        ErrorCase{"fn f(a int) f(a)", "Cannot use function \"f\" as it isn't defined (yet?)."},
        ErrorCase{"x: Point = 1", "Unknown type \"point\"."},
        ErrorCase{"x = 1 r = &x *r = \"s\"",
                  "Cannot declare a variable and dereference it (variable 'r')."},
        // Writing through a dereference to a name never declared: the
        // dereference is checked first.
        ErrorCase{"x = 1 *nope = &x",
                  "Cannot declare a variable and dereference it (variable 'nope')."},
        ErrorCase{"*nope = 1", "Cannot dereference type int1 times (stopped at int)"},
        ErrorCase{"x = 1 **nope = &x", "Cannot dereference type &int2 times (stopped at int)"},
        ErrorCase{"x = 1 r = &x **r = 1", "Cannot dereference type &int2 times (stopped at int)"},
        ErrorCase{"fn f(a int b int) a f(1)",
                  "Tried to call function \"f\", which takes 2 arguments, with 1 arguments "
                  "instead."},
        ErrorCase{"fn f(a int) a f(\"s\")",
                  "Invalid type: Expected int but found string, which includes string which is "
                  "not covered."},
        ErrorCase{"if 1 2",
                  "Invalid type: Expected bool but found int, which includes int which "
                  "is not covered."},
        ErrorCase{"x = if true 1 else \"s\" switch! x { int x }",
                  "Switch! statement, but not all types covered. Types to cover: string"},
        ErrorCase{"x = if true 1 else Err: \"s\" switch! x { int x }",
                  "Switch! statement, but not all types covered. Types to cover: Err(string)"},
        ErrorCase{"x = 1 match x { [1 2] x }",
                  "match statement condition returned [int int], which is not necessarily a "
                  "tuple of size 0 to 1."},
        ErrorCase{"x = [1 ...] x.1", "Cannot use fixed-index 1 on type [int ...]."},
        ErrorCase{"add(1 \"s\")", "Wrong arguments for builtin function \"add\": int string."},
        ErrorCase{"add()", "Wrong arguments for builtin function \"add\":."},
        ErrorCase{"for i true i", "For loop: container had no inner types, cannot iterate."},
        ErrorCase{"x: int = if true 1 else \"s\"",
                  "the statement requires its output type to be int, but its real output type is "
                  "int/string, which doesn't fit in the required type because of the "
                  "problematic types string."},
        // Sub-statements fail before the statement's own check.
        ErrorCase{"if add(1 \"s\") 2", "Wrong arguments for builtin function \"add\": int string."},
        // Declared in a block or by a loop: gone afterwards.
        ErrorCase{"{ y = 1 } y", "Cannot use variable \"y\" as it isn't defined (yet?)."},
        ErrorCase{"for i 3 { z = i } i", "Cannot use variable \"i\" as it isn't defined (yet?)."},
        ErrorCase{"for i 3 { z = i } z", "Cannot use variable \"z\" as it isn't defined (yet?)."},
        ErrorCase{"fn f() y y = 1", "Cannot use variable \"y\" as it isn't defined (yet?)."}),
    velk_test::CaseName());

// compile_script always supplies the single input `args`, so this test builds the main function by
// hand. The three input lists are none at all, one too many, and the right type under the wrong
// name: both the count and the name are checked.
TEST(CompileError, MainFunctionWrongInput) {
  const char* message = "Main function had the wrong input. This is a bug and should never happen.";
  auto strings =
      script::VType(script::VSingleType::List{script::VType(script::VSingleType::String{})});
  std::vector<std::vector<std::pair<std::string, script::VType>>> inputs = {
      {}, {{"args", strings}, {"more", strings}}, {{"argv", strings}}};
  for (auto& in : inputs) {
    script::SFunction main;
    main.inputs = in;
    auto r = script::to_runnable::to_runnable(std::move(main), script::GlobalScriptInfo());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().first.to_string(), message);
    // The tables come back even when the compile fails this early; compile_script needs them to
    // print an error's types.
    EXPECT_NE(r.error().second, nullptr);
  }
}

TEST(CompileError, TypesPrintWithOrWithoutTables) {
  // Declaring Point is not enough to see its name: the bare [1 2] keeps its structural type and
  // prints as [int int]. In the second script the annotation on p gives the value the custom type,
  // which prints as "point".
  auto c = compile_script("type Point [int int] fn f(a int) a f([1 2])");
  ASSERT_FALSE(c.script);
  EXPECT_EQ(c.error,
            "Invalid type: Expected int but found [int int], which includes [int int] "
            "which is not covered.");
  auto d = compile_script("type Point [int int] p: Point = [1 2] fn f(a int) a f(p)");
  ASSERT_FALSE(d.script);
  EXPECT_EQ(d.error,
            "Invalid type: Expected int but found point, which includes point which is not "
            "covered.");
  // Without the tables a custom type shows its index.
  script::GlobalScriptInfo info;
  // The first type is the expected one; the found type and its uncovered part are the same here,
  // so #0 appears twice.
  auto e = script::ToRunnableError{script::ToRunnableError::TypeMismatch{
      script::VType(script::VSingleType::Int{}), script::VType(script::VSingleType::CustomType{0}),
      script::VType(script::VSingleType::CustomType{0})}};
  EXPECT_EQ(e.to_string(),
            "Invalid type: Expected int but found [custom type #0], which includes "
            "[custom type #0] which is not covered.");
}

TEST(CompileError, LibraryMessagesAndCounts) {
  // Registered library functions are only read by the compiler; build the
  // message directly (a library process is not needed for compile checks).
  auto e = script::ToRunnableError{script::ToRunnableError::LibraryArgumentsRejected{
      "lib_fn",
      {script::VType(script::VSingleType::Int{}), script::VType(script::VSingleType::Int{})}}};
  // Unlike the name of a builtin function, a library function's name is printed without quotes.
  EXPECT_EQ(e.to_string(), "Wrong arguments for library function lib_fn: int int.");
}

// `warnings` is what one compile of the main body prints; an empty text means the script must
// compile silently.
struct WarningCase {
  const char* script;
  const char* warnings;
};

class CompileWarning : public testing::TestWithParam<WarningCase> {};

TEST_P(CompileWarning, PrintedOncePerCompile) {
  auto c = compile_script(GetParam().script);
  ASSERT_TRUE(c.script) << c.error;
  // The main body compiles twice: every warning comes twice.
  std::string twice = std::string(GetParam().warnings) + GetParam().warnings;
  // The comparison is exact, so extra output fails too. With several warnings the whole sequence
  // would repeat, A B A B rather than A A B B.
  EXPECT_EQ(c.warnings, twice);
}

// Fits only a variable named x that holds an int and is then given a string, because the name and
// both types are part of the text. The function body test further down counts copies of it.
const char* kShadow =
    "Warn: shadowing variable x because statement's output type string does not fit in the "
    "original variable's int. This might become an error in the future, or it might stop "
    "shadowing the variiable entirely - for stable scripts, avoid this by giving the variable a "
    "different name.\n";

// The match cases cover three outcomes. [1] always matches and [] never does, and each of these
// warns. In the last case y is either [] or [int], so its type allows both a miss and a match, and
// nothing is printed.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CompileWarning,
    testing::Values(
        WarningCase{"x = 1 x = \"s\"", kShadow},
        WarningCase{"x = 1 match x { [1] x }",
                    "WARN: Irrefutable match condition with return type [int]\n"},
        WarningCase{"x = 1 match x { [] x }",
                    "WARN: Match condition with return type [] never returns a match and will be "
                    "ignored entirely. Note: this also skips type-checking for the action part of "
                    "this match arm because the success type is not known.\n"},
        // Enum variants print by number in warnings.
        WarningCase{"x = 1 match x { Err: \"e\" x }",
                    "WARN: Match condition with return type 0(string) never returns a match and "
                    "will be ignored entirely. Note: this also skips type-checking for the action "
                    "part of this match arm because the success type is not known.\n"},
        WarningCase{"x = 1 y = if true [] else [1] match x { y x }", ""}),
    velk_test::CaseName());

TEST(CompileError, NestedDefinitionsStopAtTheWorkLimit) {
  // Each level compiles the one inside it twice: 2^41 compiles of the body.
  std::string nested = "1";
  // A function without parameters has one combination, and the final compile makes two per level.
  // Forty levels give 2^40, and the main body's two compiles double that. The limit is 2^20, so
  // the test can only finish if the compiler stops early.
  for (int i = 0; i < 40; i++) nested = "() { " + nested + " }";
  auto c = compile_script(nested);
  ASSERT_FALSE(c.script);
  EXPECT_EQ(c.error,
            "The script is too large to compile: its function definitions, compiled once for "
            "every combination of their parameters' types and again with every compile of the "
            "body around them, need more than 1048576 steps of work.");
  // Combinations of an empty body count as work too.
  std::string params;
  // Sixty parameters of two types each make 2^60 combinations, so the compiler must not list them
  // all before it checks the limit.
  for (int i = 0; i < 60; i++) params += " a" + std::to_string(i) + " int/string";
  EXPECT_EQ(compile_script("fn f(" + params + ") {} 1").error, c.error);
}

TEST(CompileError, TooManyStatementsBlameTheStatements) {
  // No definitions: the main body's two compiles of 600,000 statements.
  std::string ones;
  // At one step per statement, a single compile needs 600,000 steps and stays below 1,048,576; the
  // two together need 1,200,000. The limit therefore covers both compiles in one sum.
  for (int i = 0; i < 600000; i++) ones += "1 ";
  EXPECT_EQ(compile_script(ones).error,
            "The script is too large to compile: its statements need more than 1048576 steps "
            "of work.");
  using T = script::ToRunnableError::CompileTooLarge;
  // Only the wording is checked here, on an error built by hand. The cause picks "its statements"
  // and the limit picks "variables".
  script::ToRunnableError slots{T{T::Cause::Statements, T::Limit::Variables}};
  EXPECT_EQ(slots.to_string(),
            "The script is too large to compile: its statements need more than 1048576 "
            "variables.");
}

TEST(CompileError, WideScopeAddsNoWorkUnderNestedDefinitions) {
  // 300 variables in scope, seen by each of the 2^16 compiles of 15 nested
  // bodies without being copied for them: the width adds nothing, and the
  // nesting alone decides where the limit stops the compile.
  std::string wide;
  for (int i = 0; i < 300; i++) wide += "v" + std::to_string(i) + " = 1 ";
  // nested(2) gives "f = () { g = () { g = 1 } }": each level wraps the text so far in one more
  // function.
  auto nested = [](int depth) {
    std::string s = "1";
    for (int i = 0; i < depth; i++) s = "() { g = " + s + " }";
    return "f = " + s;
  };
  // If each of the 65,536 innermost compiles were charged for the 300 variables, that would come
  // to 19,660,800 steps, far over the limit, and this script would fail.
  auto c = compile_script(wide + nested(15));
  EXPECT_TRUE(c.script) << c.error;
  // Two more levels mean four times as many innermost compiles, 2^18. The error must blame the
  // function definitions and not the 300 assignments.
  auto d = compile_script(wide + nested(17));
  ASSERT_FALSE(d.script);
  EXPECT_TRUE(d.error.starts_with("The script is too large to compile: its function definitions"))
      << d.error;
}

TEST(CompileTables, LongParameterListsCompileAndRun) {
  std::string params, args;
  // Each parameter has a single type, so there is one combination and only the length of the lists
  // is tested. Parameter a4999 receives the last argument, 4999.
  for (int i = 0; i < 5000; i++) {
    params += " a" + std::to_string(i) + " int";
    args += " " + std::to_string(i);
  }
  auto r = velk_test::run_script("fn f(" + params + ") a4999 f(" + args + ")");
  EXPECT_EQ(r.value, "4999");
}

// f is never called, so the warnings come from compiling its definition alone. The shadowing text
// doesn't mention the type of a, which makes all six copies identical.
TEST(CompileWarning, FunctionBodyCompilesOncePerCombinationAndOnceMore) {
  // Two combinations + the final compile of f, inside the main body's two.
  auto c = compile_script("fn f(a int/string) { x = 1 x = \"s\" } 0");
  ASSERT_TRUE(c.script) << c.error;
  std::string six;
  for (int i = 0; i < 6; i++) six += kShadow;
  EXPECT_EQ(c.warnings, six);
}

TEST(CompileTables, SlotsAndEnumNumbers) {
  auto c = compile_script("x = 1");
  ASSERT_TRUE(c.script);
  EXPECT_EQ(c.script->info->var_count, 3u);  // args, the trial compile's x, the final x
  ASSERT_EQ(c.script->main.block.statements.size(), 1u);
  // The statement that runs writes to the final compile's slot, not to slot 1, which the trial
  // compile used up.
  EXPECT_EQ(c.script->main.block.statements[0].output_to->first, 2u);

  auto d = compile_script("a = Aa: 1 b: Bb(Cc(int)) = Bb: Cc: 2");
  ASSERT_TRUE(d.script) << d.error;
  // New names start at 1 because 0 belongs to Err, as the "0(string)" warning above shows.
  EXPECT_EQ(d.script->info->enum_variants.at("Aa"), 1u);
  EXPECT_EQ(d.script->info->enum_variants.at("Bb"), 2u);  // the outer name first
  EXPECT_EQ(d.script->info->enum_variants.at("Cc"), 3u);
}

// Two types for a and two for b give four entries, ordered like counting with b as the last digit.
// The function is a plain value in the compiled script, so its map can be read without running
// anything.
TEST(CompileTables, MapHasOneEntryPerCombinationLastParameterFastest) {
  auto c = compile_script("(a int/string b float/bool) a");
  ASSERT_TRUE(c.script) << c.error;
  const auto& value =
      std::get<script::RStatementEnum::Value>(c.script->main.block.statements.back().statement->v)
          .value;
  const auto* f = value.as<script::VDataEnum::Function>();
  ASSERT_NE(f, nullptr);
  std::string entries;
  for (const auto& e : f->function->input_output_map) {
    entries += "(";
    for (const auto& t : e.args) entries += t.to_string() + " ";
    entries += "-> " + e.out.to_string() + ")";
  }
  // The output type is worked out per combination: returning a gives int or string, never the
  // union int/string.
  EXPECT_EQ(entries,
            "(int float -> int)(int bool -> int)(string float -> string)(string bool -> string)");
}

// All six declarations use the name T, yet each compile of the body adds its own entry, so a
// custom type's index depends on how often the code around it was compiled.
TEST(CompileTables, CustomTypesRegisterOncePerCompile) {
  auto c = compile_script("fn f(a int/string) { type T int } 0");
  ASSERT_TRUE(c.script) << c.error;
  // (2 combinations + 1) per compile of f, f compiled with each of main's two compiles.
  EXPECT_EQ(c.script->info->custom_types.size(), 6u);
}

}  // namespace
