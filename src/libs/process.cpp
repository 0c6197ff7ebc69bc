#include "libs/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace libs {
namespace {

// A pipe whose ends sit above the standard descriptors, so that dup2 onto 0
// and 1 in the child always makes a fresh descriptor without close-on-exec.
int make_pipe(script::UniqueFd& read_end, script::UniqueFd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  read_end = script::UniqueFd(fds[0]);
  write_end = script::UniqueFd(fds[1]);
  for (script::UniqueFd* end : {&read_end, &write_end}) {
    if (end->get() > STDERR_FILENO) continue;
    int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return errno;
    *end = script::UniqueFd(moved);
  }
  return 0;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::variant<SpawnedChild, int> spawn_piped(const std::filesystem::path& program,
                                            const std::optional<std::filesystem::path>& cwd) {
  script::UniqueFd in_read, in_write, out_read, out_write;
  if (int err = make_pipe(in_read, in_write)) return err;
  if (int err = make_pipe(out_read, out_write)) return err;

  SpawnSetup setup;
  int err = posix_spawn_file_actions_adddup2(&setup.actions, in_read.get(), STDIN_FILENO);
  if (!err) err = posix_spawn_file_actions_adddup2(&setup.actions, out_write.get(), STDOUT_FILENO);
  if (!err && cwd && !cwd->empty())
    err = posix_spawn_file_actions_addchdir_np(&setup.actions, cwd->c_str());
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  if (!err) err = posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (!err) err = posix_spawnattr_setsigmask(&setup.attr, &mask);
  if (!err) err = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (err) return err;

  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  err = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv, environ);
  if (err) return err;

  SpawnedChild child;
  child.pid = pid;
  child.stdin_fd = std::move(in_write);
  child.stdout_fd = std::move(out_read);
  return child;
}

std::optional<std::string> let_go(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) >= 0) return std::nullopt;
  if (::kill(pid, SIGKILL) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

}  // namespace libs
