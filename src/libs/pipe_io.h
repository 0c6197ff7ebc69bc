// The two ends of a library's pipes: an unbuffered writer for its input and
// a buffered reader for its output. Both report failures as values; the
// caller decides whether a failure stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.h"

namespace libs {

// Writes go straight to the pipe; a short write is continued until every
// byte is out. SIGPIPE is ignored by the plugin, so a closed reader shows up
// here as EPIPE.
class PipeWriter {
 public:
  explicit PipeWriter(base::UniqueFd fd) : fd_(std::move(fd)) {}

  struct WriteError {
    std::string description;  // the operating system's
  };
  std::optional<WriteError> write_all(std::string_view bytes);

 private:
  base::UniqueFd fd_;
};

// The outcome of a read that can meet the end of the output or an error.
enum class ReadStatus { Ok, End, Error };

// A reader with an 8192-byte buffer in front of a pipe, or over bytes held
// in memory (for tests and fuzzing).
class BufferedReader {
 public:
  static constexpr size_t kBufferSize = 8192;

  explicit BufferedReader(base::UniqueFd fd);
  static BufferedReader over_bytes(std::string bytes);

  // One byte into `out`.
  ReadStatus read_byte(uint8_t& out);
  // Exactly `n` bytes appended to `out`; at the end of the output the bytes
  // read so far stay in `out` and End is returned.
  ReadStatus read_exact(size_t n, std::string& out);
  // Appends bytes up to and including the next line feed. End means the
  // output ended first (what was read is kept); `limit` bounds the bytes one
  // line may hold, and a longer line gives TooLong.
  enum class LineStatus { Ok, End, Error, TooLong };
  LineStatus read_line(std::string& out, size_t limit);

  // The operating system's description of the last Error.
  const std::string& error() const { return error_; }

 private:
  BufferedReader() = default;
  // Refills an empty buffer; false at the end of the output or on an error.
  bool fill(ReadStatus& status);

  base::UniqueFd fd_;
  std::string memory_;  // the bytes of a reader over memory
  bool from_memory_ = false;
  std::string buffer_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace libs
