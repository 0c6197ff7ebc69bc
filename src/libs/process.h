// Child processes: the one way the system starts a program, for libraries
// (piped input and output, inherited standard error, their own working
// directory) and for the process built-ins (input from /dev/null, both
// outputs piped, the program looked up in PATH).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/fd.h"
#include "base/result.h"

namespace libs {

// What one of the child's standard descriptors is.
enum class ChildStream {
  Inherit,  // the plugin's own
  Pipe,     // a pipe whose other end the parent holds
  Null,     // /dev/null
};

struct SpawnRequest {
  std::string program;
  std::vector<std::string> args;  // after the program, which is the first argument
  bool search_path = false;       // a name without a slash is looked up in PATH
  std::optional<std::filesystem::path> cwd;  // none or empty: the plugin's own
  ChildStream in = ChildStream::Inherit;
  ChildStream out = ChildStream::Inherit;
  ChildStream err = ChildStream::Inherit;
};

struct SpawnedChild {
  pid_t pid = -1;
  // The parent's ends of the piped streams; the others hold none.
  base::UniqueFd stdin_fd;   // writes the child's input
  base::UniqueFd stdout_fd;  // reads the child's output
  base::UniqueFd stderr_fd;  // reads the child's error output
};

// Starts the program with the inherited environment. Every pipe is
// close-on-exec, so no other child inherits it, and the child gets SIGPIPE's
// default disposition and an empty signal mask back, whatever the plugin set
// for itself. The error is an errno value.
base::Result<SpawnedChild, int> spawn(const SpawnRequest& request);

// Lets go of a child without waiting for it: a status query that does not
// block, and a kill only when that query fails.
struct KillError {
  std::string description;  // the operating system's
};
std::optional<KillError> let_go(pid_t pid);

}  // namespace libs
