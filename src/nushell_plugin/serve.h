// The plugin-serving routine: one process answers exactly one request.
//
// With "--help" or "-h" among the command-line arguments it prints the help
// text on standard output and returns. Otherwise it announces the encoding,
// reads one request from standard input, answers it on standard output and
// returns. A request that does not decode is answered with an error, and a
// closed standard output (Nushell gave up on the call) ends it quietly.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "nushell_plugin/nu_value.h"
#include "nushell_plugin/request.h"
#include "nushell_plugin/response.h"
#include "nushell_plugin/signature.h"

namespace nushell_plugin {

// What a call answers: a value, or a value already written as its answer;
// or, when it fails, a labelled error.
using CallAnswer = std::variant<NuValue, AnswerBytes>;
using CallResult = base::Result<CallAnswer, LabeledError>;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::vector<Signature> signature() = 0;
  virtual CallResult run(const std::string& name, const EvaluatedCall& call,
                         const NuValue& input) = 0;
};

// Answers one request; the result is the exit status to end the process with.
int serve_plugin(Plugin& plugin, int argc, char** argv);

// The answer to one request's bytes (without the announcement); what
// `serve_plugin` writes after reading them.
AnswerBytes answer_request(Plugin& plugin, const base::Result<std::string, ReadFailure>& message);

}  // namespace nushell_plugin
