// The operating-system services the file and process built-ins use. Every
// failure comes back as the system's text, for the script's "Err" value.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace script::builtins {

struct OsError {
  std::string text;
};

// The system's description of `err` and " (os error N)".
OsError os_error(int err);

// Files (os.cpp). Paths holding a NUL byte are refused; in the sandbox
// (base/sandbox.h) every path is.
base::Result<std::string, OsError> read_file(const std::string& path);
// Creates the missing directories of the path's parent first, never the
// path itself (ignoring failures there: the write reports the problem), then
// replaces the file's content.
std::optional<OsError> write_file(const std::string& path, std::string_view bytes);
// Entry names in the system's order, without "." and "..".
base::Result<std::vector<std::string>, OsError> list_directory(const std::string& path);

// Sleeping (os.cpp). A pause in whole seconds and the nanoseconds beyond,
// so that any int of seconds is held exactly.
struct Pause {
  std::chrono::seconds seconds{0};
  std::chrono::nanoseconds nanoseconds{0};  // below one second
  bool operator==(const Pause&) const = default;
};
// n seconds; none for a negative n.
Pause pause_of_int(int64_t seconds);
// To the nanosecond; none for a negative or NaN value. An infinite value, or
// one beyond the seconds the platform's durations hold, is the longest pause
// they hold (for ever, in effect).
Pause pause_of_float(double seconds);
// Pauses the calling thread for the whole of `pause`, in pieces a single
// system call can hold; in the sandbox it returns at once.
void sleep_for(Pause pause);

// Ends the process at once with `code`, standard output flushed (os.cpp);
// in the sandbox it stops the run instead.
[[noreturn]] void end_with_exit_code(int code);

// Programs (process.cpp): run to completion without a shell, standard input
// empty, both outputs captured whole; none starts in the sandbox.
struct ProgramResult {
  std::optional<int> exit_code;  // absent when a signal ended the program
  std::string out;
  std::string err;
};
base::Result<ProgramResult, OsError> run_program(const std::string& program,
                                                 const std::vector<std::string>& args);

}  // namespace script::builtins
