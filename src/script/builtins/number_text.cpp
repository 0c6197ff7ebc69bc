#include "script/builtins/number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

namespace script::builtins {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// The shape of a decimal number, as far as the range decision needs it.
struct Decimal {
  // Power of ten of the first non-zero digit (saturated); absent for zero.
  std::optional<int64_t> magnitude;
};

// Exponents are capped far beyond the float range; only which side of 1 a
// number lies on matters once from_chars reports it out of range.
constexpr int64_t kExponentCap = int64_t{1} << 50;

int64_t clamp_exponent(int64_t e) {
  return e > kExponentCap ? kExponentCap : (e < -kExponentCap ? -kExponentCap : e);
}

// Checks `text` against digits [. digits] [(e|E) [sign] digits] with at
// least one mantissa digit.
std::optional<Decimal> scan_decimal(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  size_t int_digits = 0;
  std::optional<size_t> first_nonzero_int;  // index among the integer digits
  while (i < n && is_digit(text[i])) {
    if (text[i] != '0' && !first_nonzero_int) first_nonzero_int = int_digits;
    ++int_digits;
    ++i;
  }
  size_t frac_digits = 0;
  std::optional<size_t> first_nonzero_frac;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) {
      if (text[i] != '0' && !first_nonzero_frac) first_nonzero_frac = frac_digits;
      ++frac_digits;
      ++i;
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == n || !is_digit(text[i])) return std::nullopt;
    while (i < n && is_digit(text[i])) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  if (i != n) return std::nullopt;
  Decimal d;
  if (first_nonzero_int) {
    const auto before_point = static_cast<int64_t>(int_digits - *first_nonzero_int - 1);
    d.magnitude = clamp_exponent(before_point) + exponent;
  } else if (first_nonzero_frac) {
    d.magnitude = -clamp_exponent(static_cast<int64_t>(*first_nonzero_frac)) - 1 + exponent;
  }
  return d;
}

}  // namespace

std::optional<int64_t> parse_int_text(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  // from_chars takes a leading minus but no plus.
  std::string_view input = text[0] == '-' ? text : digits;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(input.data(), input.data() + input.size(), value);
  if (ec != std::errc() || end != input.data() + input.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_float_text(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  }
  // Validate first: from_chars alone would also take "nan(...)", "infinity"
  // spelt otherwise, and hexadecimal under other formats.
  auto shape = scan_decimal(body);
  if (!shape) return std::nullopt;
  double value = 0.0;
  auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Only numbers of at least 1 can overflow, only smaller ones underflow.
    const bool huge = shape->magnitude && *shape->magnitude >= 0;
    return huge ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return sign * value;
}

}  // namespace script::builtins
