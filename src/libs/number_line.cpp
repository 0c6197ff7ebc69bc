#include "libs/number_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/utf8.h"

namespace libs {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Digit counts and exponents stop growing here: far beyond any float, and
// two of them still add up within int64.
constexpr int64_t kSaturation = 1'000'000'000'000'000'000;
// The exponent handed to the conversion: with at most 801 digits, anything
// beyond it is an infinity or a zero all the same.
constexpr int64_t kExponentBound = 10'000;

int64_t saturating_step(int64_t n, int64_t step) { return std::clamp(n + step, -kSaturation, kSaturation); }

}  // namespace

void NumberLine::add(char c) {
  if (start_.size() < kQuoted) start_ += c;
  ++length_;
  switch (state_) {
    case State::Start:
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        state_ = State::Signed;
        return;
      }
      [[fallthrough]];
    case State::Signed:
      if (is_digit(c)) {
        state_ = State::Int;
        digit(c);
      } else if (c == '.') {
        state_ = State::LeadingPoint;
      } else if (is_letter(c)) {
        state_ = State::Word;
        word_ += to_lower(c);
      } else {
        state_ = State::Invalid;
      }
      return;
    case State::Word:
      if (is_letter(c) && word_.size() < kLongestWord) {
        word_ += to_lower(c);
      } else {
        state_ = State::Invalid;
      }
      return;
    case State::Int:
    case State::Fraction:
      if (is_digit(c)) {
        digit(c);
      } else if (c == '.' && state_ == State::Int) {
        state_ = State::Point;
      } else if (c == 'e' || c == 'E') {
        state_ = State::ExpMark;
      } else {
        state_ = State::Invalid;
      }
      return;
    case State::Point:
      if (c == 'e' || c == 'E') {
        state_ = State::ExpMark;
        return;
      }
      [[fallthrough]];
    case State::LeadingPoint:
      state_ = is_digit(c) ? State::Fraction : State::Invalid;
      if (state_ == State::Fraction) digit(c);
      return;
    case State::ExpMark:
      if (c == '+' || c == '-') {
        exponent_negative_ = c == '-';
        state_ = State::ExpSign;
        return;
      }
      [[fallthrough]];
    case State::ExpSign:
    case State::Exponent:
      state_ = is_digit(c) ? State::Exponent : State::Invalid;
      if (state_ == State::Exponent) exponent_digit(c);
      return;
    case State::Invalid: return;
  }
}

void NumberLine::digit(char c) {
  const bool in_fraction = state_ == State::Fraction;
  if (kept_ == 0 && c == '0') {
    // A leading zero: before the point it changes nothing, after it the
    // point moves one place further from the first significant digit.
    if (in_fraction) point_ = saturating_step(point_, -1);
    return;
  }
  if (!in_fraction) point_ = saturating_step(point_, 1);
  if (kept_ < kKeptDigits) {
    digits_[kept_++] = c;
  } else if (c != '0') {
    sticky_ = true;
  }
}

void NumberLine::exponent_digit(char c) {
  if (exponent_ < kSaturation / 10) exponent_ = exponent_ * 10 + (c - '0');
}

std::optional<int64_t> NumberLine::as_int() const {
  // Without a point, point_ counts the significant digits; int64 has 19.
  if (state_ != State::Int || point_ > 19) return std::nullopt;
  std::string text = negative_ ? "-" : "";
  text.append(digits_.data(), kept_);
  if (kept_ == 0) text += '0';
  return base::decimal_int(text);
}

std::optional<double> NumberLine::as_float() const {
  std::string text = negative_ ? "-" : "";
  if (state_ == State::Word) return word_value();
  if (state_ != State::Int && state_ != State::Point && state_ != State::Fraction &&
      state_ != State::Exponent)
    return std::nullopt;
  if (kept_ == 0) return base::decimal_float(text + "0");
  // The kept digits as they stand, then a 1 for any non-zero digit beyond
  // them: that decides a halfway case exactly as the whole text would.
  text += "0.";
  text.append(digits_.data(), kept_);
  if (sticky_) text += '1';
  const int64_t exponent = point_ + (exponent_negative_ ? -exponent_ : exponent_);
  text += 'e' + std::to_string(std::clamp(exponent, -kExponentBound, kExponentBound));
  return base::decimal_float(text);
}

std::optional<double> NumberLine::word_value() const {
  const double sign = negative_ ? -1.0 : 1.0;
  if (word_ == "inf" || word_ == "infinity") return sign * std::numeric_limits<double>::infinity();
  if (word_ == "nan") return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  return std::nullopt;
}

std::string NumberLine::quoted() const {
  std::string out = "'" + base::decode_utf8_lossy(start_);
  if (length_ > start_.size()) return out + "...' (" + std::to_string(length_) + " bytes)";
  return out + "'";
}

}  // namespace libs
