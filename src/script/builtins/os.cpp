#include "script/builtins/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/fatal.h"
#include "base/fd.h"
#include "base/sandbox.h"

namespace script::builtins {
namespace {

// Why `path` cannot be used at all: the sandbox, or a NUL byte in it.
std::optional<OsError> refused(const std::string& path) {
  if constexpr (base::sandboxed()) return OsError{base::kSandboxError};
  if (path.find('\0') == std::string::npos) return std::nullopt;
  return OsError{"file name contained an unexpected NUL byte"};
}

// The directory that must exist before `path` can be written: the path
// without its last component, where trailing separators and "." components
// count as no component. Empty where there is nothing to create: a path of
// one component, or one ending in ".." (it names a directory, which the
// write refuses anyway; creating what stands before the ".." would create
// that very directory).
std::string parent_to_create(std::string_view path) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const size_t cut = path.find_last_of('/');
    const std::string_view last = path.substr(cut == std::string_view::npos ? 0 : cut + 1);
    if (last == "..") return {};
    if (cut == std::string_view::npos) return {};
    path = path.substr(0, cut + 1);
    if (last != ".") return std::string(path);
  }
}

}  // namespace

OsError os_error(int err) {
  return OsError{std::error_code(err, std::generic_category()).message() + " (os error " +
                 std::to_string(err) + ")"};
}

base::Result<std::string, OsError> read_file(const std::string& path) {
  if (auto refusal = refused(path)) return *refusal;
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_error(errno);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

std::optional<OsError> write_file(const std::string& path, std::string_view bytes) {
  if (auto refusal = refused(path)) return refusal;
  const std::string parent = parent_to_create(path);
  if (!parent.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
  }
  base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_error(errno);
  if (std::optional<int> err = base::write_all(fd.get(), bytes)) return os_error(*err);
  // Some writes fail only when the descriptor closes.
  if (fd.reset() != 0 && errno != EINTR) return os_error(errno);
  return std::nullopt;
}

Pause pause_of_int(int64_t seconds) {
  if (seconds <= 0) return {};
  return {std::chrono::seconds(seconds), {}};
}

Pause pause_of_float(double seconds) {
  // `!(x > 0)` also catches NaN.
  if (!(seconds > 0)) return {};
  constexpr auto kLongest = std::chrono::seconds::max();
  // 2^63, the first double beyond the int64 seconds a duration holds.
  constexpr double kBeyond = 9223372036854775808.0;
  if (seconds >= kBeyond) return {kLongest, {}};
  const double whole = std::floor(seconds);
  Pause pause{std::chrono::seconds(static_cast<int64_t>(whole)),
              std::chrono::nanoseconds(std::llround((seconds - whole) * 1e9))};
  if (pause.nanoseconds >= std::chrono::seconds(1)) {
    pause.seconds += std::chrono::seconds(1);
    pause.nanoseconds -= std::chrono::seconds(1);
  }
  return pause;
}

void sleep_for(Pause pause) {
  if constexpr (base::sandboxed()) return;
  // Pieces of a day: far within what one nanosleep holds on any platform.
  constexpr std::chrono::seconds kPiece = std::chrono::hours(24);
  while (pause.seconds > kPiece) {
    std::this_thread::sleep_for(kPiece);
    pause.seconds -= kPiece;
  }
  std::this_thread::sleep_for(pause.seconds);
  std::this_thread::sleep_for(pause.nanoseconds);
}

base::Result<std::vector<std::string>, OsError> list_directory(const std::string& path) {
  if (auto refusal = refused(path)) return *refusal;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return os_error(errno);
  std::vector<std::string> names;
  // readdir on one DIR stream from one thread is safe; the stream is ours.
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

void end_with_exit_code(int code) {
  // The sandbox's process outlives the run: it stops the run, as a fatal
  // stop does there.
  if constexpr (base::sandboxed()) base::fatal_stop("exit with code " + std::to_string(code));
  base::end_process(code);
}

}  // namespace script::builtins
