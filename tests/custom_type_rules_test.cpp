// Loops, for and noenum look through custom types: a value of a custom type
// is a value of its declared type, so the static rules must see that type.
#include <gtest/gtest.h>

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

}  // namespace
