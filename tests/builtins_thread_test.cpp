// thread and await through whole scripts: results, shared and fresh cells,
// and stops that travel from a script thread to its waiter.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/fatal.h"
#include "script/val_data/thread.h"
#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using velk_test::run_script;
using velk_test::script_value;

struct Case {
  const char* script;
  const char* value;
};

class ThreadScript : public testing::TestWithParam<Case> {};

TEST_P(ThreadScript, Gives) {
  EXPECT_EQ(script_value(GetParam().script), GetParam().value) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ThreadScript,
    testing::Values(
        // awaiting twice, and through a copy, gives the same result
        Case{"f = (a int) add(a 1)\nt = thread(f 5)\nu = t\n[await(t) await(t) await(u)]",
             "[6 6 6]"},
        Case{"f = () \"done\"\nawait(thread(f))", "\"done\""},
        // the thread writes the caller's cell through a reference
        Case{"set = (r &int) *r = 2\nx = 1\nawait(thread(set &x))\nx", "2"},
        // every thread has its own parameter cells, so neither sees the other's
        Case{"h = (a int) {\n sleep(0.05)\n a\n}\nt1 = thread(h 1)\nt2 = thread(h 2)\n"
             "[await(t1) await(t2)]",
             "[1 2]"},
        // a list narrower than the declared parameter still gets a type
        Case{"n = (a [int/string ...]) len(a)\nx = [1 2 3 ...]\nawait(thread(n x))", "3"},
        // four threads push to one list through references while another
        // keeps copying it out: no push is lost, and each copy stays as it was
        // (the pushers share their local g, being one function); the first
        // pushes happen before any thread exists, without cell locks
        Case{"l: [int ...] = [...]\nfor i 100 push(&l i)\n"
             "pusher = (r &[int ...]) for i 2000 { push(r i) g = get(r 0) }\n"
             "reader = (r &[int ...]) {\n n = 0\n"
             " for i 2000 { c = clone(r) m = len(c) push(&c 0) if lt(len(c) m) n = add(n 1) }\n"
             " n\n}\n"
             "p = [thread(pusher &l) thread(pusher &l) thread(pusher &l) thread(pusher &l)]\n"
             "q = thread(reader &l)\n"
             "for t p { await(t) [] }\n[len(l) await(q)]",
             "[8100 0]"},
        // Finished threads nested in containers, dropped while the pool of
        // spare one-element tuples fills up from their results
        Case{"type T int/[T]/thread(T)\nf = (x T) x\nl::T = 1\n"
             "for i 40 l = [thread(f l)]\nsleep(0.5)\nl = 0\n7",
             "7"},
        Case{"type T int/[T]/thread(T)\nf = (x T) x\nl::T = 1\n"
             "for i 40 { t = thread(f l) a = await(t) l = [t] }\nl = 0\n7",
             "7"},
        // a long chain of finished threads drops in constant stack
        Case{"type T int/[T int]/thread(T)\nf = (x T) x\nl::T = 1\n"
             "for i 20000 { t = thread(f l) sleep(0.0002) a = await(t) l = [t 0] }\nl = 0\n9",
             "9"},
        // a function value's body, run before a for's first item, starts a
        // thread that reads the loop variable: the caller's cell is there
        Case{"n = 0\ns = 0\ng = () { n = add(n 1) if gt(n 1) [] else [0] }\n"
             "for k 2 { n = 0 for i g { s = add(s i)\n"
             "  g = () { n = add(n 1) if gt(n 1) [] else { i = 2 t = thread(() i) [await(t)] } } } "
             "}\n"
             "s",
             "2"},
        // threads that nobody awaits drop their results, which share the
        // list with the main thread's copies, before they stop counting
        Case{"l = [1 2 3 ...]\nf = (x [int ...]) x\nfor i 50 { t = thread(f l) }\nn = 0\n"
             "for i 20000 { m = l n = add(n len(m)) }\nn",
             "60000"},
        // a variable that a thread's function names is locked while the
        // main body writes it
        Case{"x = 0\nf = () { s = 0 for i 2000 s = add(s x) gtoe(s 0) }\nt = thread(f)\n"
             "for i 2000 x = add(x 1)\n[await(t) x]",
             "[true 2000]"}),
    velk_test::CaseName());

// Only the variables that the main body alone names, and of which no
// reference is taken, go without locks while threads run.
TEST(ThreadSharing, MainOnlyVariables) {
  auto c = velk_test::compile_script(
      "x = 1\ny = 2\nr = &y\nf = () x\nz = 3\nfor i 3 z = add(z i)\n[x y z]");
  ASSERT_TRUE(c.script) << c.error;
  const auto& statements = c.script->main.block.statements;
  ASSERT_EQ(statements.size(), 7u);
  auto main_only = [&](size_t i) {
    return c.script->info->main_only_slot(statements[i].output_to->first);
  };
  EXPECT_FALSE(main_only(0));  // x: named by f
  EXPECT_FALSE(main_only(1));  // y: referenced
  EXPECT_TRUE(main_only(2));   // r
  EXPECT_TRUE(main_only(3));   // f
  EXPECT_TRUE(main_only(4));   // z
  const auto* loop = statements[5].statement->get<script::RStatementEnum::For>();
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(c.script->info->main_only_slot(loop->slot));
}

TEST(ThreadTypes, ResultTypeFollowsTheArguments) {
  auto r = run_script(
      "f = (a int/string) a\nx: int/string = \"s\"\nt = thread(f x)\ndebug(t)\ndebug(await(t))");
  ASSERT_TRUE(r.compiled) << r.value;
  EXPECT_NE(r.output.find("thread(int/string) :: thread(string) :: "), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("int/string :: string :: \"s\"\n"), std::string::npos) << r.output;
}

// Runs `text` with standard error left alone, for death tests: the stop's
// message must reach the real stream.
void run_uncaptured(const char* text) {
  auto c = velk_test::compile_script(text);
  if (c.script) c.script->run({});
}

class ThreadStop : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ThreadStop, StoppedThreadStopsItsWaiter) {
  EXPECT_EXIT(run_uncaptured("bad = (a int) assume1([] \"boom\")\nt = thread(bad 1)\nawait(t)"),
              testing::ExitedWithCode(101), "ASSUMPTION FAILED: assume1 :: boom\n");
}

TEST_F(ThreadStop, ThreadArgumentThatDoesNotFit) {
  EXPECT_EXIT(run_uncaptured("f = (a int) a\nthread(f \"x\")"), testing::ExitedWithCode(101),
              "thread: argument 1 .* does not fit the parameter's type int");
}

// A match action that stops its script thread still puts the matched
// variable's value back: the variable keeps a value of its own type.
TEST(ThreadStopUnwinds, MatchActionRestoresTheVariable) {
  auto c = velk_test::compile_script(
      "x = \"orig\"\nf = () match x { [7] div(1 0) }\n[thread(f) &x]");
  ASSERT_TRUE(c.script) << c.error;
  script::VData result = c.script->run({});
  const auto& parts = result.as<script::VDataEnum::Tuple>()->elements;
  ASSERT_EQ(parts.size(), 2u);
  auto handle = parts[0].as<script::VDataEnum::Thread>()->handle;
  // Waiting as a script thread turns the stop that travels to the waiter
  // into an exception instead of the end of the test process.
  std::thread waiter([&handle] {
    base::mark_script_thread();
    try {
      handle->get();
    } catch (const base::ScriptThreadStop&) {
    }
  });
  waiter.join();
  script::CellLock lock(*parts[1].as<script::VDataEnum::Reference>());
  EXPECT_EQ(lock.value().to_string(), "\"orig\"");
}

}  // namespace
