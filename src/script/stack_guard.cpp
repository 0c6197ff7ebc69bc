#include "script/stack_guard.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/fatal.h"

namespace script {

namespace {

// Room left for whatever runs below the last check: built-ins, library
// calls and sanitizer frames.
constexpr size_t kMinMargin = size_t{512} << 10;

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
  size_t margin = std::max(kMinMargin, size / 4);
  if (margin >= size) return 1;
  return reinterpret_cast<uintptr_t>(addr) + margin;
}

thread_local uintptr_t limit = 0;

}  // namespace

void check_stack(std::string_view what) {
  if (limit == 0) limit = find_limit();
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < limit) fatal_stop("stack overflow: " + std::string(what));
}

}  // namespace script
