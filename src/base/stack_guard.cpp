#include "base/stack_guard.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/fatal.h"

namespace base {

namespace {

// Room left for whatever runs below the last check: built-ins, library
// calls and sanitizer frames.
constexpr size_t kMinMargin = size_t{512} << 10;

// The main thread's stack when its limit says nothing useful: unlimited,
// unknown, or beyond every address below the stack's top.
constexpr size_t kDefaultMainStack = size_t{8} << 20;

// The lowest frame address a thread with `size` bytes of stack above `low`
// may reach; 1 (no guard) when the stack is too small for the margin.
uintptr_t limit_for(uintptr_t low, size_t size) {
  size_t margin = std::max(kMinMargin, size / 4);
  if (margin >= size) return 1;
  return low + margin;
}

// The lowest frame address this thread may reach; 1 when unknown (no
// guard), 0 before the first check.
uintptr_t find_limit() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 1;
  void* addr = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || addr == nullptr || size == 0) return 1;
  return limit_for(reinterpret_cast<uintptr_t>(addr), size);
}

}  // namespace

void detail::check_stack_slowly(uintptr_t here) {
  if (stack_limit == 0) stack_limit = find_limit();
  if (here < stack_limit) fatal_stop("stack overflow: too many nested calls");
}

void note_main_stack() {
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // The kernel bounds the main stack's mapping, from its top down, by the
  // limit. Its top is the page end of the program's file name, the first
  // thing the kernel placed on it.
  const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (name == nullptr) return;
  auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t top = reinterpret_cast<uintptr_t>(name) + std::strlen(name) + 1;
  top = (top + page - 1) & ~(page - 1);
  size_t stack = kDefaultMainStack;
  rlimit rl;
  if (::getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < top)
    stack = rl.rlim_cur;
  // A name that does not lie above this frame, within the stack, is not on
  // it (an unusual loader): the thread's attributes will tell.
  if (top <= here || top - here >= stack) return;
  uintptr_t low = top - stack;
  detail::stack_limit = limit_for(low, here - low);
}

}  // namespace base
