// UTF-8 and Unicode helpers shared by the whole system: checks and lossy
// decoding of byte strings, encoding one character, and the White_Space set.
// An invalid sequence is a maximal subpart in the Unicode sense: the longest
// start of a well-formed sequence, or one byte when none starts there
// (E0 80 is two sequences).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace script {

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

void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property: the only white space the language knows.
bool is_white_space(char32_t c);

// `text` (valid UTF-8) without the white space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace script
