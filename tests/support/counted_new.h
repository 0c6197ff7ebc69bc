// Test helper: this program's own operator new, which counts the live and
// the peak bytes taken through it and can be told to fail. Include it in
// exactly one file of a test program. ThreadSanitizer's runtime defines
// operator new itself; there `kCountedNew` is false and nothing is counted.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELK_OWN_RUNTIME_NEW 1
#endif
#endif

namespace velk_test {
inline std::atomic<size_t> live_bytes{0};
inline std::atomic<size_t> peak_bytes{0};
// While set, every allocation through operator new throws std::bad_alloc.
inline std::atomic<bool> fail_allocations{false};

// Whether allocations go through the operator new below (a sanitizer
// runtime may keep its own): a probe of a mebibyte must be counted.
inline bool allocations_counted() {
  const size_t before = live_bytes.load();
  void* volatile probe = ::operator new (size_t{1} << 20);
  const bool counted = live_bytes.load() - before >= size_t{1} << 20;
  ::operator delete(probe);
  return counted;
}
}  // namespace velk_test

#ifndef VELK_OWN_RUNTIME_NEW
void* operator new(size_t n) {
  if (velk_test::fail_allocations.load()) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const size_t size = malloc_usable_size(p);
  const size_t now = velk_test::live_bytes.fetch_add(size) + size;
  size_t peak = velk_test::peak_bytes.load();
  while (now > peak && !velk_test::peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  velk_test::live_bytes.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
#endif
