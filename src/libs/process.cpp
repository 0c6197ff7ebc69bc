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

using base::UniqueFd;

// A pipe whose ends sit above the standard descriptors, so that dup2 onto 0,
// 1 and 2 in the child always makes a fresh descriptor without close-on-exec.
int make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  read_end = UniqueFd(fds[0]);
  write_end = UniqueFd(fds[1]);
  for (UniqueFd* end : {&read_end, &write_end}) {
    if (end->get() > STDERR_FILENO) continue;
    // If the parent runs with descriptor 0 closed, pipe2 may hand out 0; this duplicates it to the
    // lowest free number from 3 up.
    int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return errno;
    *end = UniqueFd(moved);
  }
  return 0;
}

class SpawnSetup {
 public:
  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    // Only what init completed is destroyed, since destroying an uninitialised object is
    // undefined.
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions);
    if (attr_ok_) posix_spawnattr_destroy(&attr);
  }

  int init() {
    if (int err = posix_spawn_file_actions_init(&actions)) return err;
    actions_ok_ = true;
    if (int err = posix_spawnattr_init(&attr)) return err;
    attr_ok_ = true;
    return 0;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;

 private:
  bool actions_ok_ = false;
  bool attr_ok_ = false;
};

// Standard descriptor `fd` of the child as `how` asks; a pipe's parent end
// goes to `parent_end`, its child end to `child_end` (kept until the spawn).
int set_stream(SpawnSetup& setup, int fd, ChildStream how, UniqueFd& parent_end,
               UniqueFd& child_end) {
  const bool input = fd == STDIN_FILENO;
  switch (how) {
    case ChildStream::Inherit: return 0;
    case ChildStream::Null:
      return posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                              input ? O_RDONLY : O_WRONLY, 0);
    case ChildStream::Pipe: {
      int err = input ? make_pipe(child_end, parent_end) : make_pipe(parent_end, child_end);
      // This records just the descriptor number; the copy is made in the child, so child_end has
      // to be open when the spawn call runs.
      if (!err) err = posix_spawn_file_actions_adddup2(&setup.actions, child_end.get(), fd);
      return err;
    }
  }
  return EINVAL;
}

}  // namespace

base::Result<SpawnedChild, int> spawn(const SpawnRequest& request) {
  SpawnSetup setup;
  if (int err = setup.init()) return err;
  SpawnedChild child;
  UniqueFd child_ends[3];
  int err = set_stream(setup, STDIN_FILENO, request.in, child.stdin_fd, child_ends[0]);
  if (!err) err = set_stream(setup, STDOUT_FILENO, request.out, child.stdout_fd, child_ends[1]);
  if (!err) err = set_stream(setup, STDERR_FILENO, request.err, child.stderr_fd, child_ends[2]);
  if (!err && request.cwd && !request.cwd->empty())
    err = posix_spawn_file_actions_addchdir_np(&setup.actions, request.cwd->c_str());
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  if (!err) err = posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (!err) err = posix_spawnattr_setsigmask(&setup.attr, &mask);
  if (!err) {
    err = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (err) return err;

  std::vector<std::string> arg_texts;
  arg_texts.reserve(request.args.size() + 1);
  arg_texts.push_back(request.program);
  arg_texts.insert(arg_texts.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (std::string& a : arg_texts) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* program = request.program.c_str();
  err = request.search_path
            ? posix_spawnp(&child.pid, program, &setup.actions, &setup.attr, argv.data(), environ)
            : posix_spawn(&child.pid, program, &setup.actions, &setup.attr, argv.data(), environ);
  if (err) return err;
  // The child ends close here: the parent keeps only its own.
  return child;
}

std::optional<KillError> let_go(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) >= 0) return std::nullopt;
  if (::kill(pid, SIGKILL) == 0) return std::nullopt;
  return KillError{std::strerror(errno)};
}

}  // namespace libs
