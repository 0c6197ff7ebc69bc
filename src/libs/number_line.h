// The text forms of an int ("2") and a float ("6") in a library's answer: a
// line of decimal text, taken byte by byte as it arrives. Memory stays
// bounded whatever the line's length: leading zeros are skipped, a float
// keeps the significant digits that correct rounding needs and notes whether
// a non-zero digit came after them, and digit counts and exponents saturate
// far beyond the float range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace libs {

class NumberLine {
 public:
  // The next byte of the line; the line feed that ends it is not added.
  void add(char c);

  // An optional "+" or "-", then one or more digits, within the int64 range.
  std::optional<int64_t> as_int() const;
  // An optional "+" or "-", then digits with at most one point and at
  // least one digit in all ("5.", ".5"), and an optional exponent ("e" or
  // "E", an optional sign, one or more digits), or one of the words inf,
  // infinity and nan in any letter case: what parse_float reads. Rounded to nearest, ties to even;
  // beyond the float range an infinity, below it a zero.
  std::optional<double> as_float() const;

  // The line in quotes for a message: its start, and its length when that
  // was cut.
  std::string quoted() const;

 private:
  // Which part of the grammar the next byte continues.
  enum class State {
    Start,
    Signed,
    Word,
    Int,
    Point,
    LeadingPoint,
    Fraction,
    ExpMark,
    ExpSign,
    Exponent,
    Invalid
  };

  // More than a double needs: a halfway point between two doubles has at
  // most 767 significant digits.
  static constexpr size_t kKeptDigits = 800;
  static constexpr size_t kLongestWord = 8;  // "infinity"
  static constexpr size_t kQuoted = 64;

  void digit(char c);
  void exponent_digit(char c);
  // The float that the word read names (lower case already), if it names one.
  std::optional<double> word_value() const;

  State state_ = State::Start;
  bool negative_ = false;
  std::string word_;  // at most kLongestWord letters, lower case
  // The significant digits, from the first non-zero one: the number is
  // 0.D1D2... times ten to the power point_ + exponent.
  std::array<char, kKeptDigits> digits_{};
  size_t kept_ = 0;
  bool sticky_ = false;  // a non-zero digit came after the kept ones
  int64_t point_ = 0;
  bool exponent_negative_ = false;
  int64_t exponent_ = 0;
  std::string start_;  // the first kQuoted bytes of the line
  uint64_t length_ = 0;
};

}  // namespace libs
