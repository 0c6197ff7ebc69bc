#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace base {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exponents are capped far beyond the float range; only which side of 1 a
// number lies on matters once from_chars reports it out of range.
constexpr int64_t kExponentCap = int64_t{1} << 50;

int64_t clamp_exponent(int64_t e) {
  return e > kExponentCap ? kExponentCap : (e < -kExponentCap ? -kExponentCap : e);
}

// The power of ten of the first non-zero digit of a number of the float
// grammar (saturated); nothing for zero.
std::optional<int64_t> magnitude(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  size_t int_digits = 0;
  std::optional<size_t> first_nonzero_int;  // index among the integer digits
  for (; i < n && is_digit(text[i]); ++i, ++int_digits)
    if (text[i] != '0' && !first_nonzero_int) first_nonzero_int = int_digits;
  size_t frac_digits = 0;
  std::optional<size_t> first_nonzero_frac;
  if (i < n && text[i] == '.') {
    for (++i; i < n && is_digit(text[i]); ++i, ++frac_digits)
      if (text[i] != '0' && !first_nonzero_frac) first_nonzero_frac = frac_digits;
  }
  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < n && is_digit(text[i]); ++i)
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
    if (negative) exponent = -exponent;
  }
  if (first_nonzero_int)
    return clamp_exponent(static_cast<int64_t>(int_digits - *first_nonzero_int - 1)) + exponent;
  if (first_nonzero_frac)
    return -clamp_exponent(static_cast<int64_t>(*first_nonzero_frac)) - 1 + exponent;
  return std::nullopt;
}

}  // namespace

std::optional<int64_t> decimal_int(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> decimal_float(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view body = negative ? text.substr(1) : text;
  double value = 0.0;
  auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (end != body.data() + body.size()) return std::nullopt;
  const double sign = negative ? -1.0 : 1.0;
  if (ec == std::errc::result_out_of_range) {
    // Only numbers of at least 1 can overflow, only smaller ones underflow.
    const std::optional<int64_t> m = magnitude(body);
    return m && *m >= 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  if (ec != std::errc()) return std::nullopt;
  return sign * value;
}

}  // namespace base
