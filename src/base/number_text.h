// The digits and exponent of decimal number text, turned into a number.
// Each reader of numbers (literals, parse_int and parse_float, library
// answers) checks its own grammar first and hands the text over here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// An optional "-", then one or more ASCII digits: the int64 they write, or
// nothing beyond its range.
std::optional<int64_t> decimal_int(std::string_view text);

// Text of this shape (the caller has checked it): an optional "-", then
// digits with at most one point and at least one digit in all, then
// optionally "e" or "E", an optional sign and digits. The nearest double
// (ties to even); an infinity beyond the range and a zero below it, with the
// sign.
std::optional<double> decimal_float(std::string_view text);

}  // namespace base
