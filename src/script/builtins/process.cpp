// Running a program to completion: posix_spawnp (no shell), standard input
// from /dev/null, standard output and error through close-on-exec pipes
// read together with poll, so neither pipe can fill up and stall the child.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "script/builtins/os.h"

extern char** environ;

namespace script::builtins {
namespace {

// One pipe's two ends, closed when it goes out of scope.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  int open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    read = fds[0];
    write = fds[1];
    return 0;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool actions_ok = false;
  bool attr_ok = false;
  ~SpawnSetup() {
    if (actions_ok) posix_spawn_file_actions_destroy(&actions);
    if (attr_ok) posix_spawnattr_destroy(&attr);
  }
};

// Reads both pipes to their ends.
int collect(Pipe& out_pipe, Pipe& err_pipe, std::string& out, std::string& err) {
  char buffer[1 << 16];
  while (out_pipe.read >= 0 || err_pipe.read >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    Pipe* which[2];
    std::string* into[2];
    if (out_pipe.read >= 0) {
      fds[count] = {out_pipe.read, POLLIN, 0};
      which[count] = &out_pipe;
      into[count++] = &out;
    }
    if (err_pipe.read >= 0) {
      fds[count] = {err_pipe.read, POLLIN, 0};
      which[count] = &err_pipe;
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
        which[i]->close_read();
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

OrError<ProgramResult> run_program(const std::string& program,
                                   const std::vector<std::string>& args) {
  if (program.find('\0') != std::string::npos) return OsError{"nul byte found in provided data"};
  for (const auto& a : args) {
    if (a.find('\0') != std::string::npos) return OsError{"nul byte found in provided data"};
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Pipe out_pipe;
  Pipe err_pipe;
  if (out_pipe.open() != 0 || err_pipe.open() != 0) return os_error(errno);

  SpawnSetup setup;
  int rc = posix_spawn_file_actions_init(&setup.actions);
  if (rc != 0) return os_error(rc);
  setup.actions_ok = true;
  rc = posix_spawnattr_init(&setup.attr);
  if (rc != 0) return os_error(rc);
  setup.attr_ok = true;

  // dup2 clears close-on-exec on the copies the child keeps.
  if ((rc = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY,
                                             0)) != 0 ||
      (rc = posix_spawn_file_actions_adddup2(&setup.actions, out_pipe.write, STDOUT_FILENO)) != 0 ||
      (rc = posix_spawn_file_actions_adddup2(&setup.actions, err_pipe.write, STDERR_FILENO)) != 0) {
    return os_error(rc);
  }
  // The child starts with default signal handling and an empty mask,
  // whatever the plugin set for itself (SIGPIPE above all).
  sigset_t defaults;
  sigset_t empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  if ((rc = posix_spawnattr_setsigdefault(&setup.attr, &defaults)) != 0 ||
      (rc = posix_spawnattr_setsigmask(&setup.attr, &empty)) != 0 ||
      (rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) !=
          0) {
    return os_error(rc);
  }

  pid_t pid = 0;
  rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return os_error(rc);
  out_pipe.close_write();
  err_pipe.close_write();

  ProgramResult result;
  const int read_error = collect(out_pipe, err_pipe, result.out, result.err);
  // Reap the child even when reading failed, so it never lingers.
  out_pipe.close_read();
  err_pipe.close_read();
  int status = 0;
  const int wait_error = wait_for(pid, status);
  if (read_error != 0) return os_error(read_error);
  if (wait_error != 0) return os_error(wait_error);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace script::builtins
