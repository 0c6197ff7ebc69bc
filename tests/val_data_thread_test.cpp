// The script-thread handle: joined once, every waiter gets an equal copy,
// a stopped thread stops whoever awaits it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/fatal.h"
#include "script/val_data.h"
#include "script/val_data/thread.h"

namespace script {
namespace {

using namespace std::chrono_literals;

// The sleep makes it likely that both waiters are inside get() before the result exists. The
// counter shows that two waits do not run the body twice.
TEST(ThreadHandle, WaitersGetEqualIndependentCopiesOfOneRun) {
  std::atomic<int> runs{0};
  auto handle = start_script_thread([&runs] {
    ++runs;
    std::this_thread::sleep_for(150ms);
    return VData::list(VSingleType(VSingleType::Int{}), {VData::integer(1)});
  });
  std::shared_ptr<VDataThread> copy = handle;
  VData first;
  VData second;
  std::thread other([&] { second = copy->get(); });
  first = handle->get();
  // Must come before second is read, since the other thread writes it.
  other.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(VDataEnum::eq(first, second));
  first.mut<VDataEnum::List>()->elements.push_back(VData::integer(2));
  EXPECT_EQ(second.to_string(), "[1 ...]");
  // A get() after the thread has ended still gives the stored result, untouched by the push into
  // first.
  EXPECT_EQ(handle->get().to_string(), "[1 ...]");
}

// Each get() gives its own copy of the result, but a copied reference still points to the same
// cell, so one write shows through both a and b.
TEST(ThreadHandle, ResultReferencesShareTheCell) {
  Cell cell = make_cell(VData::integer(1));
  auto handle = start_script_thread([cell] { return VData::reference(cell); });
  VData a = handle->get();
  VData b = handle->get();
  {
    CellLock lock(*cell);
    lock.value() = VData::integer(2);
  }
  EXPECT_EQ(a.to_string(), "&2");
  EXPECT_EQ(b.to_string(), "&2");
}

TEST(ThreadHandle, UnawaitedThreadIsDetached) {
  // Shared, not on this stack: the thread may outlive the test when it fails.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    auto handle = start_script_thread([release, done] {
      // Gives up waiting in the end, so that a drop that joins returns
      // (and is caught below) instead of hanging.
      const auto give_up = std::chrono::steady_clock::now() + 10s;
      while (!release->load() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
      done->store(true);
      return VData();
    });
  }  // the last handle goes while the thread waits
  // Must be checked before release is set: until then the thread can reach done just by giving up
  // after 10 seconds.
  EXPECT_FALSE(done->load()) << "dropping the handle waited for the thread";
  release->store(true);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // No handle is left to join, so the test polls, with a deadline that turns a lost thread into a
  // failure instead of a hang.
  while (!done->load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(done->load()) << "the detached thread did not run on";
}

TEST(ThreadHandleDeathTest, StoppedThreadStopsItsWaiter) {
  // This style runs the test binary anew for the death test instead of carrying on in a bare fork,
  // which is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern expects two messages in order: first the stopped thread's own, then the waiter's
  // internal error, which ends the process.
  EXPECT_EXIT(
      {
        auto handle =
            start_script_thread([]() -> VData { base::fatal_stop("ASSUMPTION FAILED: x"); });
        handle->get();
      },
      testing::ExitedWithCode(101),
      "ASSUMPTION FAILED: x\n.*internal error: entered unreachable code");
}

TEST(ThreadHandleDeathTest, StopPassesThroughAScriptThreadThatAwaits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto inner = start_script_thread([]() -> VData { base::fatal_stop("inner stop"); });
        auto outer = start_script_thread([inner] {
          inner->get();
          return VData::integer(1);  // never reached
        });
        outer->get();
      },
      testing::ExitedWithCode(101), "inner stop\n.*internal error.*\n.*internal error");
}

// On a script thread a failed wait is thrown as an exception, not turned into a process exit, so
// the body can catch it. The message caught is the waiter's own internal error, not the text
// "inner stop".
TEST(ThreadHandle, StopOnAScriptThreadEndsOnlyThatThread) {
  auto handle = start_script_thread([]() -> VData {
    auto inner = start_script_thread([]() -> VData { base::fatal_stop("inner stop"); });
    try {
      inner->get();
    } catch (const base::ScriptThreadStop& stop) {
      return VData::string(stop.message);
    }
    // Reached just when get() does not throw; the empty tuple then fails the comparison below.
    return VData();
  });
  EXPECT_EQ(handle->get().to_string(),
            "\"internal error: entered unreachable code: an awaited script thread ended with a "
            "fatal stop\"");
}

}  // namespace
}  // namespace script
