/*
 * Checks, repairs and trims text held as UTF-8 bytes. The work rests on sequence_at, which
 * measures one sequence or says how many bytes to skip when it is broken; decode_at adds the code
 * point. trim_whitespace repairs its input first, so its loops walk valid text.
 */
#include "libs/text.h"

#include <cstdint>

#include "parse/file.h"

namespace libs {
namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 with `bad` set to the
// number of bytes that make up the invalid maximal prefix (at least 1).
size_t sequence_at(std::string_view s, size_t i, size_t& bad) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  size_t len;
  // Only the second byte gets narrower bounds: after E0 and F0 they shut out overlong forms, after
  // ED the surrogates, after F4 anything above U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return 0;
    uint8_t d = b(i + k);
    if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return 0;
    // For E2 82 41 the second byte fits and the third does not, so bad ends at 2: one replacement
    // character stands for both bytes, and 41 is read afresh.
    bad = k + 1;
  }
  return len;
}

size_t decode_at(std::string_view s, size_t i, char32_t& cp) {
  size_t bad;
  size_t len = sequence_at(s, i, bad);
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  switch (len) {
    case 1: cp = b(i); break;
    case 2: cp = ((b(i) & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu); break;
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
    case 3: cp = ((b(i) & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu); break;
    case 4:
      cp = ((b(i) & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) |
           (b(i + 3) & 0x3Fu);
      break;
    default: cp = 0xFFFD; return bad;
  }
  return len;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t bad;
  for (size_t i = 0; i < bytes.size();) {
    size_t len = sequence_at(bytes, i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  size_t bad;
  for (size_t i = 0; i < bytes.size();) {
    size_t len = sequence_at(bytes, i, bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

std::string trim_whitespace(std::string_view text) {
  std::string decoded = decode_lossy(text);
  std::string_view s = decoded;
  size_t begin = 0;
  while (begin < s.size()) {
    char32_t cp;
    size_t len = decode_at(s, begin, cp);
    if (!parse::is_whitespace(cp)) break;
    begin += len;
  }
  // White space inside the text is kept: for " a b " begin is 1 and end finishes at 4, giving "a
  // b". Text of white space alone leaves end at begin and gives an empty string.
  size_t end = begin;  // one past the last non-white character
  for (size_t i = begin; i < s.size();) {
    char32_t cp;
    size_t len = decode_at(s, i, cp);
    i += len;
    if (!parse::is_whitespace(cp)) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

}  // namespace libs
