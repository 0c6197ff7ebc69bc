// Intrusive reference counts for payloads shared between threads.
//
// Dropping a holder is an acq_rel decrement and the sole-holder test an
// acquire load: a holder that finds itself alone, and then writes the
// payload in place, has seen every read that the holders who left made
// before they left. (A count kept apart from its payload, as in
// std::shared_ptr, offers only a relaxed read of itself.) While only one
// thread exists, plain updates serve.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/fast_paths.h"

namespace base {

// Whether threads other than the main one may touch values and cells now:
// the script threads that have started and not yet made their last act.
// While none lives, the main thread is the only one that touches values and
// cells, so counts need no atomic read-modify-write and cells no lock. A
// thread is counted before it is created (whose start orders everything
// before it before everything the thread does), and its last act, once it
// has let go of every value it held, is a release decrement: the acquire
// load that then finds none living orders everything the threads did
// before what follows. Code that shares values with threads of its own
// (tests) counts them the same way.
namespace detail {
inline std::atomic<uint32_t> live_threads{0};
}  // namespace detail
inline bool script_threads_running() {
  if constexpr (!fast::kLockFree) return true;
  return detail::live_threads.load(std::memory_order_acquire) != 0;
}

class Counted {
 public:
  Counted() noexcept = default;
  // A copy is a new payload: it starts with a count of its own.
  Counted(const Counted&) noexcept {}
  Counted& operator=(const Counted&) noexcept { return *this; }

  void retain() const noexcept {
    if (script_threads_running()) {
      refs_.fetch_add(1, std::memory_order_relaxed);
    } else {
      refs_.store(refs_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
  }
  // True for the holder that gave up the last reference.
  bool release() const noexcept {
    if (script_threads_running()) return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1;
    uint64_t left = refs_.load(std::memory_order_relaxed) - 1;
    refs_.store(left, std::memory_order_relaxed);
    return left == 0;
  }
  bool unique() const noexcept { return refs_.load(std::memory_order_acquire) == 1; }
  uint64_t use_count() const noexcept { return refs_.load(std::memory_order_acquire); }
  // For a pool that keeps payloads whose last holder left: the payload is
  // handed out again with one holder.
  void revive() const noexcept { refs_.store(1, std::memory_order_relaxed); }
  // Once the last holder has left, nobody reads the count again, so its word
  // links the payload into its thread's list of payloads still to free:
  // dropping a value allocates nothing.
  void set_link(uintptr_t next) const noexcept { refs_.store(next, std::memory_order_relaxed); }
  uintptr_t link() const noexcept {
    return static_cast<uintptr_t>(refs_.load(std::memory_order_relaxed));
  }

 protected:
  ~Counted() = default;

 private:
  mutable std::atomic<uint64_t> refs_{1};
};

// An owning handle to a `Counted` T; copies share it.
template <typename T>
class RefPtr {
 public:
  RefPtr() noexcept = default;
  template <typename... Args>
  static RefPtr make(Args&&... args) {
    return RefPtr(std::make_unique<T>(std::forward<Args>(args)...).release());
  }
  // Another handle to a payload that some holder already keeps alive.
  static RefPtr share(T* p) noexcept {
    if (p) p->retain();
    return RefPtr(p);
  }

  RefPtr(const RefPtr& other) noexcept : p_(other.p_) {
    if (p_) p_->retain();
  }
  RefPtr(RefPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~RefPtr() {
    if (p_ && p_->release()) std::unique_ptr<T> last(p_);
  }

  T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  uint64_t use_count() const noexcept { return p_ ? p_->use_count() : 0; }

 private:
  explicit RefPtr(T* p) noexcept : p_(p) {}
  T* p_ = nullptr;
};

}  // namespace base
