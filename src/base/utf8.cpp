/*
 * Decodes UTF-8 by one strict stepping routine, which the error finder and the lossy decoder both
 * drive from offset 0, adding each step's length to reach the next sequence. Since they share it,
 * they agree on where an invalid sequence starts and ends. Encoding and trimming rely on utf8proc
 * instead, and trimming finds character boundaries with the header's inline helpers.
 */
#include "base/utf8.h"

#include <utf8proc.h>

#include <cstdint>

namespace base {
namespace {

// One step of decoding at `at`: a valid sequence's length, or the length of
// the maximal subpart that is invalid (and whether it ran into the end).
struct Step {
  size_t len;
  bool valid;
  bool at_end;
};

Step step(std::string_view s, size_t at) {
  const auto b0 = static_cast<uint8_t>(s[at]);
  if (b0 < 0x80) return {1, true, false};
  size_t need;
  uint8_t lo = 0x80;
  uint8_t hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    // The narrowed second-byte ranges for E0 and F0 shut out overlong forms, which would spell a
    // character in more bytes than it needs.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte, C0, C1 or F5 to FF starts no sequence, so it is invalid by
    // itself.
    return {1, false, false};
  }
  for (size_t k = 1; k < need; ++k) {
    if (at + k >= s.size()) return {k, false, true};
    const auto b = static_cast<uint8_t>(s[at + k]);
    const uint8_t low = k == 1 ? lo : 0x80;
    const uint8_t high = k == 1 ? hi : 0xBF;
    // The offending byte is left out of the length, as it may start a character: E2 82 41 fails at
    // k = 2, giving length 2, and 41 is then decoded as "A".
    if (b < low || b > high) return {k, false, false};
  }
  return {need, true, false};
}

}  // namespace

std::optional<Utf8Error> first_utf8_error(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    Step st = step(bytes, at);
    if (!st.valid) {
      Utf8Error e;
      e.valid_up_to = at;
      if (!st.at_end) e.invalid_len = st.len;
      return e;
    }
    at += st.len;
  }
  return std::nullopt;
}

std::string utf8_error_text(const Utf8Error& error) {
  if (!error.invalid_len) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
  }
  return "invalid utf-8 sequence of " + std::to_string(*error.invalid_len) + " bytes from index " +
         std::to_string(error.valid_up_to);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    Step st = step(bytes, at);
    if (st.valid) {
      out.append(bytes.substr(at, st.len));
    } else {
      out += "\xEF\xBF\xBD";
    }
    at += st.len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  utf8proc_uint8_t buf[4];
  // A value above U+10FFFF encodes to 0 bytes, so nothing is appended.
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  auto white_at = [&text](size_t at, size_t len) {
    utf8proc_int32_t c = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                              static_cast<utf8proc_ssize_t>(len), &c);
    return n > 0 && static_cast<size_t>(n) == len && is_white_space(static_cast<char32_t>(c));
  };
  size_t begin = 0;
  while (begin < text.size()) {
    size_t len = char_len(text, begin);
    if (!white_at(begin, len)) break;
    begin += len;
  }
  size_t end = text.size();
  // Stopping at `begin` gives an empty view for text that is all white space, and keeps `end`
  // above 0 as `char_before` needs.
  while (end > begin) {
    size_t start = char_before(text, end);
    if (!white_at(start, end - start)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace base
