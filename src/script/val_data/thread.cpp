// Script threads: starting one, and waiting for its result through a shared
// handle.
#include "script/val_data/thread.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "base/fatal.h"
#include "base/sandbox.h"
#include "base/step_bound.h"
#include "script/val_data.h"

namespace script {
namespace {

// Between two tests of a running thread. The sandbox's waits take no time,
// as its sleeps do; its threads are still tested, not notified.
constexpr std::chrono::microseconds kPollPause =
    base::sandboxed() ? std::chrono::microseconds(20) : std::chrono::milliseconds(100);

}  // namespace

std::shared_ptr<VDataThread> VDataThreadEnum::to(VDataThreadEnum state) {
  return std::make_shared<VDataThread>(std::move(state));
}

VDataThread::~VDataThread() {
  // A thread nobody joined keeps running on its own; it owns everything it
  // touches (its body, its outcome), and ends with the process at the latest.
  if (auto* running = std::get_if<VDataThreadEnum::Running>(&state_.state))
    if (running->thread.joinable()) running->thread.detach();
}

VData VDataThread::get() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (auto* finished = std::get_if<VDataThreadEnum::Finished>(&state_.state))
      return finished->result;
    auto& running = std::get<VDataThreadEnum::Running>(state_.state);
    if (running.ended->load(std::memory_order_acquire)) {
      // Joined once, by the first waiter that finds the thread ended; the
      // join orders every write of the thread before what follows.
      if (running.thread.joinable()) running.thread.join();
      if (!running.outcome->result) base::awaited_thread_stopped();
      VData result = std::move(*running.outcome->result);
      state_.state = VDataThreadEnum::Finished{std::move(result)};
      continue;
    }
    // Poll while holding the lock: a second waiter blocks on the lock
    // instead of polling too.
    while (!running.ended->load(std::memory_order_acquire)) std::this_thread::sleep_for(kPollPause);
  }
}

std::shared_ptr<VDataThread> start_script_thread(std::function<VData()> body) {
  base::count_step(base::kThreadStartSteps);
  // Counted from here on: the new thread may reach any cell.
  note_script_thread_start();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto outcome = std::make_shared<ThreadOutcome>();
  base::StepRunShare share;
  std::thread thread;
  try {
    thread =
        std::thread([body = std::move(body), ended, outcome, share = std::move(share)]() mutable {
          base::mark_script_thread();
          share.enter();
          {
            // Everything the thread holds (its body with what it captured, its
            // share of the outcome) goes before it stops being counted: with
            // no thread counted, the main thread updates counts plainly.
            auto run = std::move(body);
            auto done = std::move(ended);
            auto out = std::move(outcome);
            try {
              out->result = run();
            } catch (const base::ScriptThreadStop& stop) {
              out->stop_message = stop.message;
            } catch (const std::exception& e) {
              out->stop_message = std::string("a script thread failed: ") + e.what();
              base::write_stderr(out->stop_message + "\n");
            } catch (...) {
              out->stop_message = "a script thread failed";
              base::write_stderr(out->stop_message + "\n");
            }
            run = nullptr;
            done->store(true, std::memory_order_release);
          }
          note_script_thread_end();
        });
  } catch (const std::system_error& e) {
    note_script_thread_end();
    base::fatal_stop(std::string("could not start a script thread: ") + e.what());
  }
  return VDataThreadEnum::to(
      VDataThreadEnum{VDataThreadEnum::Running{std::move(thread), ended, outcome}});
}

}  // namespace script
