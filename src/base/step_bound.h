// A bound on the steps of a run, in the fuzz build only, where arbitrary
// scripts run and every one must end soon. A step is a function body entered
// or a pass of a `loop` or a `for`: a run that does not end soon passes
// through one of them again and again. Starting a script thread takes as
// long as many steps, so it counts as that many. Outside the fuzz build the
// bound is compiled away.
//
// A run's budget is shared by the script threads it starts. Ending a run
// (or beginning the next) makes its threads stop at their next step, so none
// of them lives on into the next run's budget; ending it also waits for
// them, so that nothing of one fuzz input runs on beside the next.
#pragma once

#include <cstdint>

#ifdef VELK_FUZZ_BUILD
#include <atomic>
#endif

namespace base {

#ifdef VELK_FUZZ_BUILD

namespace detail {
inline std::atomic<uint64_t> step_run{0};          // the run that takes steps now
inline std::atomic<int64_t> steps_left{0};         // of that run's budget
inline std::atomic<int64_t> run_threads{0};        // script threads not yet ended
inline thread_local uint64_t thread_step_run = 0;  // the calling thread's run
// Stops the calling thread's run: its budget is spent, or the run ended.
[[noreturn]] void step_bound_reached();
}  // namespace detail

// Counts `steps` steps of the calling thread's run, and stops the run past
// its budget or after its end (a fatal stop).
[[gnu::always_inline]] inline void count_step(int64_t steps = 1) {
  if (detail::thread_step_run != detail::step_run.load(std::memory_order_relaxed) ||
      detail::steps_left.fetch_sub(steps, std::memory_order_relaxed) < steps) [[unlikely]]
    detail::step_bound_reached();
}

// What starting a script thread counts.
inline constexpr int64_t kThreadStartSteps = 100;

// Begins a run of at most `steps` steps on the calling thread, and ends the
// run before it.
void begin_bounded_run(int64_t steps);
// Ends the calling thread's run and waits until every script thread started
// so far has ended.
void end_bounded_run();

// A script thread's share in the run of the thread that starts it: taken by
// the starter before the thread exists, so that no wait can miss it, and
// held by the thread until it ends.
class StepRunShare {
 public:
  StepRunShare() : run_(detail::thread_step_run) {
    detail::run_threads.fetch_add(1, std::memory_order_relaxed);
  }
  StepRunShare(StepRunShare&& other) noexcept : run_(other.run_), held_(other.held_) {
    other.held_ = false;
  }
  StepRunShare& operator=(StepRunShare&&) = delete;
  ~StepRunShare() {
    if (held_) detail::run_threads.fetch_sub(1, std::memory_order_release);
  }
  // Makes the calling thread take its steps in the share's run.
  void enter() const { detail::thread_step_run = run_; }

 private:
  uint64_t run_;
  bool held_ = true;
};

#else

// Nothing is counted, and no run is bounded.
inline void count_step(int64_t = 1) {}
inline constexpr int64_t kThreadStartSteps = 0;
inline void begin_bounded_run(int64_t) {}
inline void end_bounded_run() {}

class StepRunShare {
 public:
  void enter() const {}
};

#endif

}  // namespace base
