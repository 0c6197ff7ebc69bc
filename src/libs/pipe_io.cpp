#include "libs/pipe_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace libs {

std::optional<PipeWriter::WriteError> PipeWriter::write_all(std::string_view bytes) {
  if (!fd_.valid()) return WriteError{"the pipe is closed"};
  if (std::optional<int> err = base::write_all(fd_.get(), bytes)) {
    return WriteError{std::strerror(*err)};
  }
  return std::nullopt;
}

BufferedReader::BufferedReader(base::UniqueFd fd) : fd_(std::move(fd)) {
  buffer_.reserve(kBufferSize);
}

BufferedReader BufferedReader::over_bytes(std::string bytes) {
  BufferedReader r;
  r.from_memory_ = true;
  r.buffer_ = std::move(bytes);
  return r;
}

bool BufferedReader::fill(ReadStatus& status) {
  if (pos_ < buffer_.size()) return true;
  if (from_memory_ || !fd_.valid()) {
    status = ReadStatus::End;
    return false;
  }
  // The buffer grows to full size for the read and is cut to the received count afterwards. The
  // end of the output and an error both leave it empty with pos_ at 0.
  buffer_.resize(kBufferSize);
  pos_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_.get(), buffer_.data(), kBufferSize);
    // A signal that interrupts the read before a byte arrives is no error, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = std::strerror(errno);
      buffer_.clear();
      status = ReadStatus::Error;
      return false;
    }
    buffer_.resize(static_cast<size_t>(n));
    if (n == 0) {
      status = ReadStatus::End;
      return false;
    }
    return true;
  }
}

ReadStatus BufferedReader::read_byte(uint8_t& out) {
  ReadStatus status = ReadStatus::Ok;
  if (!fill(status)) return status;
  out = static_cast<uint8_t>(buffer_[pos_++]);
  return ReadStatus::Ok;
}

ReadStatus BufferedReader::read_exact(size_t n, std::string& out) {
  while (n > 0) {
    ReadStatus status = ReadStatus::Ok;
    if (!fill(status)) return status;
    size_t take = std::min(n, buffer_.size() - pos_);
    out.append(buffer_, pos_, take);
    pos_ += take;
    n -= take;
  }
  return ReadStatus::Ok;
}

BufferedReader::LineStatus BufferedReader::read_line(std::string& out, size_t limit) {
  size_t taken = 0;
  for (;;) {
    ReadStatus status = ReadStatus::Ok;
    if (!fill(status)) return status == ReadStatus::End ? LineStatus::End : LineStatus::Error;
    const char* start = buffer_.data() + pos_;
    size_t avail = buffer_.size() - pos_;
    const void* nl = std::memchr(start, '\n', avail);
    size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
    // The line feed counts towards the limit: with a limit of 4, "abc\n" passes and "abcd\n" is
    // too long. The check precedes the append, so the current chunk stays unread while earlier
    // chunks remain in out.
    if (taken + take > limit) return LineStatus::TooLong;
    out.append(start, take);
    pos_ += take;
    taken += take;
    if (nl) return LineStatus::Ok;
  }
}

}  // namespace libs
