// The requests Nushell sends a plugin, decoded from MessagePack, and the
// interface's readers for a call's arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nushell_plugin/message_reader.h"
#include "nushell_plugin/nu_value.h"

namespace nushell_plugin {

struct EvaluatedCall {
  struct Named {
    std::string item;  // the switch's long name
    Span span;
    std::optional<NuValue> value;
  };
  Span head;
  std::vector<NuValue> positional;
  std::vector<Named> named;

  // Positional `pos` as a text (required).
  Result<std::string, ShellError> req_string(size_t pos) const;
  // Positional `pos` as a list of texts; nothing when it is absent.
  Result<std::optional<std::vector<std::string>>, ShellError> opt_strings(size_t pos) const;
  // Whether the switch is present; its value is not looked at.
  bool has_flag(std::string_view name) const;
};

struct SignatureRequest {};
struct CallInfo {
  std::string name;
  EvaluatedCall call;
  NuValue input;  // custom-value input arrives as an "other" value
};
using PluginCall = std::variant<SignatureRequest, CallInfo>;

// Decodes one whole request (the bytes of one message).
Result<PluginCall, ReadFailure> decode_request(std::string_view bytes);

}  // namespace nushell_plugin
