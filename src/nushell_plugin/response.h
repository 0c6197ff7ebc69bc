// The answers a plugin writes to Nushell, in the canonical MessagePack
// forms that Nushell itself writes.
#pragma once

#include <string>
#include <vector>

#include "nushell_plugin/nu_value.h"
#include "nushell_plugin/signature.h"

namespace nushell_plugin {

// The encoding announcement that starts the plugin's output.
inline constexpr char kEncodingAnnouncement[] = "\x07msgpack";

// A value nested deeper than Nushell decodes (kMaxAnswerDepth) is answered
// with an incorrect-value error value that says so instead.
std::string encode_value_response(const NuValue& value);
std::string encode_error_response(const LabeledError& error);
std::string encode_signature_response(const std::vector<Signature>& signatures);

}  // namespace nushell_plugin
