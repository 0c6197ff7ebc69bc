#include "nushell_plugin/serve.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "base/fatal.h"
#include "base/fd.h"
#include "nushell_plugin/message_reader.h"
#include "nushell_plugin/response.h"

namespace nushell_plugin {
namespace {

// Keeps standard output for the protocol alone: the protocol gets its own
// descriptor (not inherited by child processes), and whatever else writes to
// standard output lands on standard error instead.
int claim_protocol_output() {
  std::fflush(stdout);
  int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return STDOUT_FILENO;
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  return fd;
}

size_t read_stdin(char* buf, size_t n) { return std::fread(buf, 1, n, stdin); }

AnswerBytes decode_failure(const ReadFailure& failure) {
  return AnswerBytes(
      encode_error_response({"Plugin failed to decode", failure.message, std::nullopt}));
}

}  // namespace

AnswerBytes answer_request(Plugin& plugin, const base::Result<std::string, ReadFailure>& message) {
  if (!message.ok()) return decode_failure(message.error());
  Result<PluginCall, ReadFailure> request = decode_request(*message);
  if (!request.ok()) return decode_failure(request.error());

  if (std::holds_alternative<SignatureRequest>(*request))
    return AnswerBytes(encode_signature_response(plugin.signature()));
  const auto& info = std::get<CallInfo>(*request);
  CallResult result = plugin.run(info.name, info.call, info.input);
  if (!result.ok()) return AnswerBytes(encode_error_response(result.error()));
  if (auto* answer = std::get_if<AnswerBytes>(&*result)) return std::move(*answer);
  return AnswerBytes(encode_value_response(std::get<NuValue>(*result)));
}

int serve_plugin(Plugin& plugin, int argc, char** argv) {
  // A failed write must come back as an error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      // Whoever asked for the help may have gone; nothing is left to do then.
      (void)base::write_all(STDOUT_FILENO, help_text(plugin.signature()));
      return 0;
    }
  }
  int out = claim_protocol_output();

  // Nushell reads the announcement before it writes the request: it must
  // reach the pipe before this process waits for input.
  const std::string_view announcement(kEncodingAnnouncement, sizeof kEncodingAnnouncement - 1);
  // A failed write means the reader has gone (or another error).
  if (base::write_all(out, announcement)) return 0;
  AnswerBytes answer;
  try {
    answer = answer_request(plugin, read_message(read_stdin));
  } catch (const std::exception& e) {
    // Running out of memory, say: a stop with its reason, like a script
    // thread's, rather than an abort.
    base::fatal_stop(std::string("velk-nu failed: ") + e.what());
  }
  for (const auto& chunk : answer.chunks())
    if (base::write_all(out, chunk)) break;
  return 0;
}

}  // namespace nushell_plugin
