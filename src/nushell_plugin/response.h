// The answers a plugin writes to Nushell, in the canonical MessagePack
// forms that Nushell itself writes.
#pragma once

#include <string>
#include <vector>

#include "nushell_plugin/answer_writer.h"
#include "nushell_plugin/nu_value.h"
#include "nushell_plugin/signature.h"

namespace nushell_plugin {

// The encoding announcement that starts the plugin's output.
inline constexpr char kEncodingAnnouncement[] = "\x07msgpack";

// An answer that Nushell could not read as written (nested deeper than
// kMaxAnswerDepth, or a text or list longer than MessagePack's lengths
// hold) is answered with an incorrect-value error value that says why.
std::string encode_value_response(const NuValue& value);
std::string encode_error_response(const LabeledError& error);
std::string encode_signature_response(const std::vector<Signature>& signatures);

// A value answer written piece by piece: begun here, its value written
// into the writer, then finished.
AnswerWriter begin_value_response();
// The answer `w` wrote, or the error value that says why Nushell could not
// read it.
AnswerBytes finish_response(AnswerWriter& w);

}  // namespace nushell_plugin
