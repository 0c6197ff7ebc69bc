// UTF-8 checks and lossy decoding of byte strings. An invalid sequence is a
// maximal subpart in the Unicode sense: the longest start of a well-formed
// sequence, or one byte when none starts there (E0 80 is two sequences).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace script::builtins {

struct Utf8Error {
  size_t valid_up_to = 0;             // length of the valid beginning
  std::optional<size_t> invalid_len;  // absent when the bytes end inside a sequence
};

std::optional<Utf8Error> first_utf8_error(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return !first_utf8_error(bytes); }

// "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}".
std::string utf8_error_text(const Utf8Error& error);

// Every invalid sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace script::builtins
