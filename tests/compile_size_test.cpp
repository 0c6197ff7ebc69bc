// Long and deeply nested scripts of ordinary shape compile and run: the
// compiler's work stays in proportion to the script, so its work limit stops
// only the scripts whose compiles multiply.
#include <gtest/gtest.h>

#include <string>

#include "support/run_script.h"

namespace {

using velk_test::run_script;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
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

}  // namespace
