// Child processes for libraries: started with piped standard input and
// output, inherited standard error and their own working directory.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "libs/pipe_io.h"

namespace libs {

struct SpawnedChild {
  pid_t pid = -1;
  script::UniqueFd stdin_fd;   // the parent's writing end of the child's input
  script::UniqueFd stdout_fd;  // the parent's reading end of the child's output
};

// Starts `program` without arguments and with the inherited environment.
// Every pipe is close-on-exec, so no other child inherits it; the child gets
// the default SIGPIPE disposition back. The error is an errno value.
std::variant<SpawnedChild, int> spawn_piped(const std::filesystem::path& program,
                                            const std::optional<std::filesystem::path>& cwd);

// Lets go of a child without waiting for it: a status query that does not
// block, and a kill only when that query fails. Empty on success, otherwise
// the description of the failed kill.
std::optional<std::string> let_go(pid_t pid);

}  // namespace libs
