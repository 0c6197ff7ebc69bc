// Running a program to completion: no shell, standard input from /dev/null,
// standard output and error through pipes read together with poll, so
// neither pipe can fill up and stall the child.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/fd.h"
#include "base/sandbox.h"
#include "libs/process.h"
#include "script/builtins/os.h"

namespace script::builtins {
namespace {

// Reads both pipes to their ends.
int collect(base::UniqueFd& out_fd, base::UniqueFd& err_fd, std::string& out, std::string& err) {
  char buffer[1 << 16];
  while (out_fd.valid() || err_fd.valid()) {
    pollfd fds[2];
    nfds_t count = 0;
    base::UniqueFd* which[2];
    std::string* into[2];
    if (out_fd.valid()) {
      fds[count] = {out_fd.get(), POLLIN, 0};
      which[count] = &out_fd;
      into[count++] = &out;
    }
    if (err_fd.valid()) {
      fds[count] = {err_fd.get(), POLLIN, 0};
      which[count] = &err_fd;
      into[count++] = &err;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return errno;
      }
      if (n == 0) {
        which[i]->reset();
      } else {
        into[i]->append(buffer, static_cast<size_t>(n));
      }
    }
  }
  return 0;
}

// Waits for the child, retrying on interruption.
int wait_for(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

base::Result<ProgramResult, OsError> run_program(const std::string& program,
                                                 const std::vector<std::string>& args) {
  if constexpr (base::sandboxed()) return OsError{base::kSandboxError};
  if (program.find('\0') != std::string::npos) return OsError{"nul byte found in provided data"};
  for (const auto& a : args) {
    if (a.find('\0') != std::string::npos) return OsError{"nul byte found in provided data"};
  }
  libs::SpawnRequest request;
  request.program = program;
  request.args = args;
  request.search_path = true;
  request.in = libs::ChildStream::Null;
  request.out = libs::ChildStream::Pipe;
  request.err = libs::ChildStream::Pipe;
  auto spawned = libs::spawn(request);
  if (!spawned.ok()) return os_error(spawned.error());
  auto& child = *spawned;

  ProgramResult result;
  const int read_error = collect(child.stdout_fd, child.stderr_fd, result.out, result.err);
  // Reap the child even when reading failed, so it never lingers.
  child.stdout_fd.reset();
  child.stderr_fd.reset();
  int status = 0;
  const int wait_error = wait_for(child.pid, status);
  if (read_error != 0) return os_error(read_error);
  if (wait_error != 0) return os_error(wait_error);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace script::builtins
