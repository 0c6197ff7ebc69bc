#include "libs/lib.h"

#include <cstring>
#include <system_error>

#include "base/fatal.h"
#include "libs/encoding.h"
#include "libs/handshake.h"
#include "libs/process.h"

namespace libs {

std::string LaunchError::to_string() const {
  if (auto* s = std::get_if<SpawnFailed>(&v))
    return std::string("couldn't spawn child process: ") + std::strerror(s->error) + ".";
  return "couldn't get stdio (stdin/stdout) from child process.";
}

base::Result<std::unique_ptr<Lib>, LaunchError> Lib::launch(
    LibCommand command, script::EnumVariantTable& enum_variants) {
  // The child changes into its working directory before it starts the
  // program, so a relative program path would be looked up from there.
  std::error_code ec;
  std::filesystem::path program = std::filesystem::absolute(command.program, ec);
  if (ec) program = command.program;

  SpawnRequest request;
  request.program = program.string();
  request.cwd = command.working_dir;
  request.in = ChildStream::Pipe;
  request.out = ChildStream::Pipe;
  auto spawned = spawn(request);
  if (!spawned.ok()) return LaunchError{LaunchError::SpawnFailed{spawned.error()}};
  auto& child = *spawned;
  if (!child.stdin_fd.valid() || !child.stdout_fd.valid()) return LaunchError{LaunchError::NoStdio{}};

  PipeWriter in(std::move(child.stdin_fd));
  BufferedReader out(std::move(child.stdout_fd));
  Handshake hs = run_handshake(in, out, enum_variants);
  return std::make_unique<Lib>(
      Parts{std::move(hs.name), child.pid, std::move(in), std::move(out), std::move(hs.functions)});
}

Lib::Lib(Parts parts)
    : name_(std::move(parts.name)),
      pid_(parts.pid),
      in_(std::move(parts.in)),
      out_(std::move(parts.out)),
      functions_(std::move(parts.functions)) {}

Lib::~Lib() {
  if (auto err = let_go(pid_))
    base::write_stderr("Warn: tried to kill lib process for library \"" + name_ +
                       "\", but failed: " + err->description);
  // The pipes close with the members: the library reads the end of its input.
}

script::VData Lib::call(uint64_t fn, const std::vector<script::VData>& args) {
  if (fn >= functions_.size() || fn >= kMaxLibFunctions)
    base::internal_error("call of a library function that was never registered");

  // Encode everything before touching the pipe: a value that cannot be sent
  // then leaves the library's exchange untouched.
  std::string request = "f";
  request += static_cast<char>(fn);
  for (const script::VData& arg : args) {
    if (auto err = data_to_bytes(arg, request)) base::fatal_stop(err->message);
  }

  std::lock_guard in_lock(in_mutex_);
  std::lock_guard out_lock(out_mutex_);
  if (broken_)
    base::fatal_stop("library \"" + name_ +
                     "\" cannot be called: an earlier call into it stopped before its answer "
                     "was read.");
  // Stays set if this call stops half-way.
  broken_ = true;
  if (auto err = in_.write_all(request))
    base::fatal_stop("couldn't write a call to library \"" + name_ + "\": " + err->description);
  auto answer = data_from_bytes(out_);
  if (!answer.ok()) base::fatal_stop(answer.error().message);
  broken_ = false;
  return std::move(*answer);
}

}  // namespace libs
