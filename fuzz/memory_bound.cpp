// The run target's bound on memory: the replaceable operator new and delete,
// counting the bytes they hold, throw std::bad_alloc when an allocation would
// take the count past kLiveLimit. A script that grows a value without end
// (`s = add(s s)` in a loop) then ends in the answer the plugin gives when
// memory runs out, instead of libFuzzer's RSS limit killing the process. The
// limit lies well under that RSS limit (2048 MB in scripts/fuzz.sh), leaving
// room for the sanitizers' own memory. Memory taken by malloc directly is
// not counted.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kLiveLimit = size_t{256} << 20;

std::atomic<size_t> live{0};

// Counts `p`'s bytes, or frees it again and says no when they are too many.
void* counted(void* p) {
  if (p == nullptr) return nullptr;
  const size_t bytes = malloc_usable_size(p);
  if (live.fetch_add(bytes, std::memory_order_relaxed) + bytes > kLiveLimit) {
    live.fetch_sub(bytes, std::memory_order_relaxed);
    std::free(p);
    return nullptr;
  }
  return p;
}

void* take(size_t size, size_t align) {
  // Too big for the limit anyway: no allocation tried.
  if (size > kLiveLimit) return nullptr;
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (::posix_memalign(&p, align, size) != 0) {
    p = nullptr;
  }
  return counted(p);
}

void* take_or_throw(size_t size, size_t align) {
  void* p = take(size, align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void give_back(void* p) noexcept {
  if (p == nullptr) return;
  live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

constexpr size_t kPlain = alignof(std::max_align_t);

}  // namespace

// Every replaceable form, so that none of the sanitizer runtime's own comes
// in beside these.
void* operator new(size_t size) { return take_or_throw(size, kPlain); }
void* operator new[](size_t size) { return take_or_throw(size, kPlain); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return take(size, kPlain); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return take(size, kPlain); }
void* operator new(size_t size, std::align_val_t align) {
  return take_or_throw(size, static_cast<size_t>(align));
}
void* operator new[](size_t size, std::align_val_t align) {
  return take_or_throw(size, static_cast<size_t>(align));
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return take(size, static_cast<size_t>(align));
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return take(size, static_cast<size_t>(align));
}

void operator delete(void* p) noexcept { give_back(p); }
void operator delete[](void* p) noexcept { give_back(p); }
void operator delete(void* p, size_t) noexcept { give_back(p); }
void operator delete[](void* p, size_t) noexcept { give_back(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give_back(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give_back(p); }
void operator delete(void* p, std::align_val_t) noexcept { give_back(p); }
void operator delete[](void* p, std::align_val_t) noexcept { give_back(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { give_back(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { give_back(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { give_back(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { give_back(p); }
