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
        parse::parse(file);
      },
      testing::ExitedWithCode(101), "custom types nested too deeply \\(more than 256 levels\\)");
  // A chain well within the bound checks and runs.
  std::string short_chain = "type t0 [int ...]\n";
  for (int i = 1; i < 100; ++i)
    short_chain += "type t" + std::to_string(i) + " t" + std::to_string(i - 1) + "\n";
  EXPECT_EQ(script_value(short_chain + "x: t99 = [1 2 ...]\nlen(x)"), "2");
}

}  // namespace
