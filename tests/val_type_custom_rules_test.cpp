// Loops, for and noenum look through custom types: a value of a custom type
// is a value of its declared type, so the static rules must see that type.
#include <gtest/gtest.h>

#include <string>

#include "parse/file.h"
#include "parse/script.h"
#include "support/run_script.h"

namespace {

using velk_test::script_value;

TEST(CustomTypeRules, LoopAndForTypesSeeTheDeclaredType) {
  struct Case {
    const char* script;
    const char* value;
  };
  const Case cases[] = {
      // The loop gives the int inside the one-element tuple, not a value of A.
      {"type A []/[int] x: A = [5] y = loop x z = switch! y { a 1 } add(z 1)",
       "Switch! statement, but not all types covered. Types to cover: int"},
      {"type A []/[int] x: A = [5] y = loop x switch! y { int add(y 1) }", "6"},
      // The items of a list behind a custom type are its elements.
      {"type A [string ...] x: A/int = [\"a\" ...] for i x { [add(i 1)] }",
       "Wrong arguments for builtin function \"add\": string/int int."},
      {"type A [string ...] x: A = [\"a\" \"b\" ...] s = \"\" for i x s = add(s i) s", "\"ab\""},
  };
  for (const Case& c : cases) EXPECT_EQ(script_value(c.script), c.value) << c.script;
}

// A declaration that names itself as a bare alternative adds no values
// through that alternative: `type t t` is the empty type and `type t t/[int]`
// is [int]. Nothing else fits in them, so a wrongly typed script is refused
// instead of reaching a stop, and the run-time switch agrees.
TEST(CustomTypeRules, SelfNamedAlternativesHaveNoValues) {
  velk_test::expect_values({
      {"type t t\nx::t = \"s\"\ny::int = x\nadd(y 1)",
       "the statement requires its output type to be t, but its real output type is string, "
       "which doesn't fit in the required type because of the problematic types string."},
      {"type t t/[int]\nx::t = 5\nx.0",
       "the statement requires its output type to be t, but its real output type is int, "
       "which doesn't fit in the required type because of the problematic types int."},
      {"type t t\nfn f(a int) a\nx::t = \"s\"\nf(x)",
       "the statement requires its output type to be t, but its real output type is string, "
       "which doesn't fit in the required type because of the problematic types string."},
      {"type t t\nfn f(a t) 1\nf(5)",
       "Invalid type: Expected t but found int, which includes int which is not covered."},
      {"type t t/[int]\nx::t = [5]\nx.0", "5"},
      {"type t t/int\nx::t = 5\nadd(x 1)", "6"},
      {"type t t\nx = 5\nswitch x { t 1 int 2 }", "2"},
      {"type t t/int\nx = if true \"s\" else 5\nswitch! x { t 1 string 2 }", "2"},
      {"type t t\nx = if true \"s\" else 5\nswitch! x { t 1 string 2 }",
       "Switch! statement, but not all types covered. Types to cover: int"},
      // A definition resolves the names it uses where it stands, so a loop
      // through another custom type cannot be written.
      {"type a b\ntype b a/int\nx::a = 5", "Unknown type \"b\"."},
  });
}

// Recursion through a tuple, a list or an enum variant is
// unchanged: the values of such a type are built up part by part.
TEST(CustomTypeRules, GuardedRecursiveTypesKeepWorking) {
  velk_test::expect_values({
      {"type n []/[n]\nx::n = [[[]]]\nx", "[[[]]]"},
      {"type n []/[n]\nx::n = [[5]]",
       "the statement requires its output type to be n, but its real output type is [[int]], "
       "which doesn't fit in the required type because of the problematic types [[int]]."},
      {"type l [int l]/[]\nx::l = [1 [2 []]]\nx", "[1 [2 []]]"},
      {"type l [int l]/[]\nx::l = [1 [\"s\" []]]",
       "the statement requires its output type to be l, but its real output type is "
       "[int [string []]], which doesn't fit in the required type because of the problematic "
       "types [int [string []]]."},
      {"type t A(t)/[int]\nx::t = A: A: [3]\nx.0", "3"},
  });
}

TEST(CustomTypeRulesDeath, LongChainsOfCustomTypesStopInsteadOfOverflowing) {
  // Each type is declared as the one before it: checking `len` expands the
  // whole chain.
  std::string text = "type t0 [int ...]\n";
  for (int i = 1; i < 20000; ++i)
    text += "type t" + std::to_string(i) + " t" + std::to_string(i - 1) + "\n";
  text += "x: t19999 = [1 ...]\nlen(x)";
  EXPECT_EXIT(
      {
        parse::File file(text, "");
        (void)parse::parse(file);
      },
      testing::ExitedWithCode(101), "custom types nested too deeply \\(more than 256 levels\\)");
  // A chain well within the bound checks and runs.
  std::string short_chain = "type t0 [int ...]\n";
  for (int i = 1; i < 100; ++i)
    short_chain += "type t" + std::to_string(i) + " t" + std::to_string(i - 1) + "\n";
  EXPECT_EQ(script_value(short_chain + "x: t99 = [1 2 ...]\nlen(x)"), "2");
}

}  // namespace
