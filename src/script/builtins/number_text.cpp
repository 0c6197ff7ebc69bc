/*
 * Checks the whole spelling of a number first and leaves the conversion to the base helpers, so
 * the accepted forms are decided here. Both parsers strip one optional sign, test the rest, and
 * give nullopt on a mismatch. The float parser handles infinities and NaN itself, before the
 * decimal test.
 */
#include "script/builtins/number_text.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "base/number_text.h"

namespace script::builtins {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Lowers only `a`, so `b` must already be lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// digits [. digits] [(e|E) [sign] digits] with at least one mantissa digit.
bool is_decimal(std::string_view text) {
  // "1." and ".5" pass with one digit each; "." has none, and "1e+" lacks exponent digits.
  size_t i = 0;
  const size_t n = text.size();
  size_t digits = 0;
  for (; i < n && is_digit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.')
    for (++i; i < n && is_digit(text[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == n || !is_digit(text[i])) return false;
    while (i < n && is_digit(text[i])) ++i;
  }
  return i == n;
}

}  // namespace

std::optional<int64_t> parse_int_text(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  // A plus is dropped and a minus kept: "+7" goes on as "7", "-7" whole.
  return base::decimal_int(text[0] == '-' ? text : digits);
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
    // copysign sets the sign bit directly, so "-nan" keeps its sign.
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  }
  if (!is_decimal(body)) return std::nullopt;
  return base::decimal_float(negative ? text : body);
}

}  // namespace script::builtins
