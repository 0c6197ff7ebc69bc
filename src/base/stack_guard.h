// Guards the native stack of the recursive walks over scripts: script
// functions can recurse without bound (through function values), and chains
// of custom types can be as long as a script is. A walk that gets close to
// the end of its thread's stack stops with a clear message instead of
// overflowing it.
#pragma once

#include <cstdint>

namespace base {

namespace detail {
// The lowest frame address this thread may reach; 1 when unknown (no
// guard), 0 before the first check.
inline thread_local uintptr_t stack_limit = 0;
// The first check of a thread finds its limit; a check below it stops.
void check_stack_slowly(uintptr_t here);
}  // namespace detail

// Stops the run ("stack overflow: too many nested calls") when the calling
// thread has less than a safe margin of stack left.
[[gnu::always_inline]] inline void check_stack() {
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < detail::stack_limit || detail::stack_limit == 0) [[unlikely]]
    detail::check_stack_slowly(here);
}

// Called by the entry point on the main thread, before any script runs: the
// guard then takes that thread's stack from its resource limit instead of the
// thread's attributes, which on the main thread cost a read of the process's
// whole memory map. Threads that never call it ask for their attributes on
// their first check.
void note_main_stack();

}  // namespace base
