// Reading numbers from script text: exactly the forms parse_int and
// parse_float accept, nothing more (no white space, no other bases).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace script::builtins {

// An optional sign and one or more ASCII digits, within the int64 range.
std::optional<int64_t> parse_int_text(std::string_view text);

// An optional sign, then a decimal number (digits with at most one point, at
// least one digit, an optional exponent) or inf, infinity, nan in any case.
// Rounds to nearest, ties to even; beyond the range gives an infinity, below
// it a zero.
std::optional<double> parse_float_text(std::string_view text);

}  // namespace script::builtins
