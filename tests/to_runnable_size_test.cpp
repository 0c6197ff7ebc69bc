// Long and deeply nested scripts of ordinary shape compile and run: the
// compiler's work stays in proportion to the script, so its work limit stops
// only the scripts whose compiles multiply.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/run_script.h"

namespace {

using velk_test::run_script;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// `count` functions of seven lines; each calls the one before it, in chains
// of at most 50 calls, and the script calls the last one with 1 and 2.
std::string functions_script(int count) {
  std::string text;
  for (int i = 0; i < count; i++) {
    std::string tail = i % 50 == 0 ? "add(c d)" : "f" + std::to_string(i - 1) + "(c d)";
    text += "fn f" + std::to_string(i) +
            "(a int b int) {\n  c = add(a b)\n  d = if gt(c 10) sub(c 1) else add(c 2)\n"
            "  l = [c d ...]\n  for x l { c = add(c x) }\n  " +
            tail + "\n}\n";
  }
  return text + "f" + std::to_string(count - 1) + "(1 2)";
}

// What function `i` of that script gives, with the language's wrapping ints.
int64_t functions_value(int i, int64_t a, int64_t b) {
  auto add = [](int64_t x, int64_t y) {
    return static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y));
  };
  int64_t c = add(a, b);
  int64_t d = c > 10 ? add(c, -1) : add(c, 2);
  c = add(add(c, c), d);
  return i % 50 == 0 ? add(c, d) : functions_value(i - 1, c, d);
}

TEST(CompileSize, ThousandsOfPlainFunctions) {
  for (int count : {500, 3000}) {
    auto r = run_script(functions_script(count));
    EXPECT_TRUE(r.compiled) << count << ": " << r.value;
    EXPECT_EQ(r.value, std::to_string(functions_value(count - 1, 1, 2))) << count;
  }
}

TEST(CompileSize, ThousandsOfVariablesWithoutFunctions) {
  std::string script;
  for (int i = 0; i < 3000; i++) {
    std::string v = "v" + std::to_string(i);
    script +=
        v + " = " + std::to_string(i) + "\nif gt(" + v + " 5) { " + v + " = add(" + v + " 1) }\n";
  }
  auto r = run_script(script + "[v0 v6 v2999]");
  EXPECT_TRUE(r.compiled) << r.value;
  EXPECT_EQ(r.value, "[0 7 3000]");
}

TEST(CompileSize, NestedSwitches) {
  // Each level's output type asks its action once per alternative of x.
  const int depth = 20;
  std::string script = "c = true x = if c 1 else if c \"s\" else if c 0.5 else false " +
                       repeat("switch x { int/string/float/bool ", depth) +
                       "switch x { int add(x 1) string x float x bool x }" + repeat(" }", depth);
  auto c = velk_test::compile_script(script);
  ASSERT_TRUE(c.script) << c.error;
  EXPECT_EQ(c.script->main.block.out().to_string(), "int/string/float/bool");
  EXPECT_EQ(run_script(script).value, "2");
}

TEST(CompileSize, SwitchOverARecursiveCustomType) {
  // Comparing the case with the variable's type expands each position of
  // t again at every level.
  EXPECT_EQ(run_script("type t [t t t]/int x: t = [1 2 3] switch x { [t t t] \"tuple\" int "
                       "\"int\" }")
                .value,
            "\"tuple\"");
}

}  // namespace
