// UTF-8 and Unicode helpers shared by the whole system: checks and lossy
// decoding of byte strings, encoding one character, stepping over the
// characters of a string value, and the White_Space set.
// An invalid sequence is a maximal subpart in the Unicode sense: the longest
// start of a well-formed sequence, or one byte when none starts there
// (E0 80 is two sequences).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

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

// ---- The characters of a string value ----
// A string value is always valid UTF-8: a character starts at every byte
// that is not a continuation byte (10xxxxxx), and its lead byte gives its
// length. Whatever the bytes, a step stays inside the text. Inline, for the
// interpreter's loops.

inline bool starts_char(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The length in bytes of the character at byte `at` (before the end).
inline size_t char_len(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t len = lead < 0xC0 ? 1 : static_cast<size_t>(std::countl_one(lead));
  return std::min(len, text.size() - at);
}

// The start of the character that ends at byte `end` (after the start).
inline size_t char_before(std::string_view text, size_t end) {
  size_t start = end - 1;
  while (start > 0 && !starts_char(text[start])) --start;
  return start;
}

// The byte offset `chars` characters after byte `from`, or the end of the
// text. A scan of the bytes: over many characters it beats hops of
// `char_len`, each waiting for the load of its lead byte.
inline size_t advance_chars(std::string_view text, size_t from, uint64_t chars) {
  if (chars == 0) return from;
  for (size_t at = from + 1; at < text.size(); ++at) {
    if (starts_char(text[at]) && --chars == 0) return at;
  }
  return text.size();
}

inline uint64_t char_count(std::string_view text) {
  uint64_t n = 0;
  for (char byte : text) n += starts_char(byte) ? 1 : 0;
  return n;
}

// The Unicode White_Space property: the only white space the language knows.
bool is_white_space(char32_t c);

// `text` (valid UTF-8) without the white space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace base
