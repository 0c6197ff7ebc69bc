// The fuzz build's sandbox and run bound (base/sandbox.h,
// base/step_bound.h), through whole scripts. Other builds have neither, so
// there every test is skipped; scripts/fuzz.sh runs this program in the fuzz
// build before the fuzz targets.
#include <gtest/gtest.h>

#include <string>

#include "base/fatal.h"
#include "base/step_bound.h"
#include "parse/file.h"
#include "parse/script.h"
#include "script/val_data.h"
#include "script/val_data/thread.h"
#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using velk_test::script_value;

// A run's budget, as the fuzz targets give it.
[[maybe_unused]] constexpr int64_t kSteps = 10000;

class FuzzBuild : public testing::Test {
 protected:
  void SetUp() override {
#ifdef VELK_FUZZ_BUILD
    base::begin_bounded_run(kSteps);
#else
    GTEST_SKIP() << "not a fuzz build";
#endif
  }
};

// The message of the stop that ends `text`'s run, or "no stop".
std::string stop_of(const char* text) {
  auto c = velk_test::compile_script(text);
  if (!c.script) return c.error;
  try {
    c.script->run({});
  } catch (const base::ScriptThreadStop& stop) {
    return stop.message;
  }
  return "no stop";
}

struct Case {
  const char* script;
  const char* value;
};

class FuzzBuildCase : public FuzzBuild, public testing::WithParamInterface<Case> {};

class SandboxValue : public FuzzBuildCase {};

TEST_P(SandboxValue, Is) {
  EXPECT_EQ(script_value(GetParam().script), GetParam().value) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SandboxValue,
    testing::Values(
        Case{"fs_read(\"/etc/hostname\")", "Err: \"not available in this build\""},
        Case{"fs_list(\"/\")", "Err: \"not available in this build\""},
        Case{"fs_write(\"velk_sandbox_file\" [1 ...])", "Err: \"not available in this build\""},
        Case{"run_command(\"true\")", "Err: \"not available in this build\""},
        Case{"run_command_get_bytes(\"true\" [\"x\" ...])", "Err: \"not available in this build\""},
        // standard input is at its end
        Case{"read_line()", "\"\""},
        // for ever, outside the sandbox
        Case{"[sleep(9223372036854775807) sleep(1.0e300) 1]", "[[] [] 1]"},
        Case{"!(velk /etc/hostname)",
             "error in macro: can't include velk code because no file was found at that path\n"
             "  from line 1, col. 1 to line 1, col. 21\n"
             "    !(velk /etc/hostname)\n"
             "    ^^^^^^^^^^^^^^^^^^^^^ here"}),
    velk_test::CaseName());

class RunStop : public FuzzBuildCase {};

TEST_P(RunStop, Is) {
  EXPECT_EQ(stop_of(GetParam().script), GetParam().value) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RunStop,
    testing::Values(
        Case{"print(\"a\") exit(3) 1", "exit with code 3"}, Case{"exit()", "exit with code 1"},
        Case{"loop []", "the run took too many steps"},
        Case{"f = () [1] for x f []", "the run took too many steps"},
        // 4000 passes fit the budget; with two function bodies each they do
        // not, nor with a thread start each
        Case{"for i 4000 []", "no stop"},
        Case{"fn f(x int) x for i 4000 { f(1) f(1) [] }", "the run took too many steps"},
        Case{"f = () 1 for i 4000 { t = thread(f) }", "the run took too many steps"},
        // the threads share their starter's budget
        Case{"f = () loop [] await(thread(f))",
             "internal error: entered unreachable code: an awaited script thread ended with a "
             "fatal stop"}),
    velk_test::CaseName());

TEST_F(FuzzBuild, NoLibraryIsFound) {
  parse::File file("lib /bin/cat\n1", "");
  auto outcome = parse::parse(file);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().first.to_string(),
            "Couldn't find a path for the library with the path '/bin/cat'. Maybe set the "
            "VELK_LIB_DIR env variable?");
}

// A thread left running by a run stops at its next step once the run ends,
// whatever its budget: the end waits for it, and awaiting it then stops at
// once instead of waiting for the budget to run out.
TEST_F(FuzzBuild, AThreadStopsWhenItsRunEnds) {
  constexpr int64_t kAgesOfSteps = int64_t{1} << 62;
  auto c = velk_test::compile_script("f = () loop [] thread(f)");
  ASSERT_TRUE(c.script) << c.error;
  base::begin_bounded_run(kAgesOfSteps);
  script::VData thread = c.script->run({});
  ASSERT_TRUE(thread.is<script::VDataEnum::Thread>());
  base::end_bounded_run();
  EXPECT_THROW(thread.as<script::VDataEnum::Thread>()->handle->get(), base::ScriptThreadStop);
}

}  // namespace
