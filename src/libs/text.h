// Byte-level text helpers for what libraries send: UTF-8 checks, decoding
// with replacement characters, and trimming white space.
#pragma once

#include <string>
#include <string_view>

namespace libs {

bool is_valid_utf8(std::string_view bytes);
// Invalid byte sequences become U+FFFD.
std::string decode_lossy(std::string_view bytes);
// Removes characters with the Unicode White_Space property from both ends.
std::string trim_whitespace(std::string_view text);

}  // namespace libs
