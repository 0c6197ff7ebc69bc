#include "base/step_bound.h"

#ifdef VELK_FUZZ_BUILD

#include <chrono>
#include <thread>

#include "base/fatal.h"

namespace base {

void detail::step_bound_reached() {
  if (thread_step_run != step_run.load(std::memory_order_relaxed))
    fatal_stop("the run this thread belonged to has ended");
  fatal_stop("the run took too many steps");
}

void begin_bounded_run(int64_t steps) {
  // A thread of the old run that is taking a step just now may spend one
  // step of the new budget; its next step stops it.
  const uint64_t run = detail::step_run.fetch_add(1, std::memory_order_relaxed) + 1;
  detail::steps_left.store(steps, std::memory_order_relaxed);
  detail::thread_step_run = run;
}

void end_bounded_run() {
  detail::step_run.fetch_add(1, std::memory_order_relaxed);
  // Each thread stops at its next step; none waits for anything outside the
  // run (the sandbox has no input and no sleep), so the wait is short.
  while (detail::run_threads.load(std::memory_order_acquire) != 0)
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

}  // namespace base

#endif
