// File descriptors: an owner that closes its descriptor, and a write that
// gets every byte out.
#pragma once

#include <optional>
#include <string_view>

namespace base {

// Owns one file descriptor, or none (-1), and closes it when it lets go.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor now, if any. Gives close's result (0 when there
  // was none, -1 with errno set), for writes whose failure shows only then.
  int reset();

 private:
  int fd_ = -1;
};

// Writes all of `bytes` to `fd`, going on after short writes and
// interruptions. The errno value of a failed write; what came before it
// stays written.
[[nodiscard]] std::optional<int> write_all(int fd, std::string_view bytes);

}  // namespace base
