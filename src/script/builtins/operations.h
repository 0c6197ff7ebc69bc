// The two-operand built-ins (VELK_TWO_OPERAND_BUILTINS in list.h) on two
// ints and on two floats, built from the list: the numbers group computes
// them here, and the interpreter calls them inline when both operands of
// such a call are ints.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/fatal.h"
#include "script/builtins/builtins.h"
#include "script/val_data.h"

namespace script::builtins {

// The columns of the list.
enum class Operands { Numbers, NumbersOrTexts, Any };
enum class OperandResult { Arithmetic, Truth };

// Whether `f` is in the list of two-operand built-ins.
constexpr bool is_two_operand(BuiltinFunction f) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) case BuiltinFunction::id:
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    return true;
    default: return false;
  }
}

// Whether `f` gives a bool (equality and the order).
constexpr bool gives_truth(BuiltinFunction f) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) \
  case BuiltinFunction::id: return OperandResult::result == OperandResult::Truth;
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: return false;
  }
}

namespace operations {

// Ints wrap around on overflow; division and remainder by zero, or of the
// smallest int by -1, are fatal stops.
inline uint64_t bits(int64_t i) { return static_cast<uint64_t>(i); }
inline int64_t wrap(uint64_t u) { return static_cast<int64_t>(u); }
inline int64_t wrapping_add(int64_t a, int64_t b) { return wrap(bits(a) + bits(b)); }
inline int64_t wrapping_sub(int64_t a, int64_t b) { return wrap(bits(a) - bits(b)); }
inline int64_t wrapping_mul(int64_t a, int64_t b) { return wrap(bits(a) * bits(b)); }

inline constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();

inline int64_t checked_div(int64_t a, int64_t b) {
  if (b == 0) base::fatal_stop("attempt to divide by zero");
  if (a == kMinInt && b == -1) base::fatal_stop("attempt to divide with overflow");
  return a / b;
}

inline int64_t checked_mod(int64_t a, int64_t b) {
  if (b == 0) base::fatal_stop("attempt to calculate the remainder with a divisor of zero");
  if (a == kMinInt && b == -1) base::fatal_stop("attempt to calculate the remainder with overflow");
  return a % b;
}

inline int64_t int_pow(int64_t base, int64_t exp) {
  if (exp < 0) return 0;
  uint64_t result = 1;
  uint64_t b = bits(base);
  for (uint64_t e = bits(exp); e != 0; e >>= 1) {
    if (e & 1) result *= b;
    b *= b;
  }
  return wrap(result);
}

// A NaN loses to the other operand.
inline double float_min(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
inline double float_max(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

inline VData result_of(int64_t i) { return VData::integer(i); }
inline VData result_of(double d) { return VData::floating(d); }
inline VData result_of(bool b) { return VData::boolean(b); }

}  // namespace operations

// Built-in `f` on two ints, or on two floats (an int and a float meet as
// floats): the list's operation for that kind.
template <BuiltinFunction f, typename Number>
VData on_two(Number a, Number b) {
  using namespace operations;
  static_assert(is_two_operand(f));
  static_assert(std::is_same_v<Number, int64_t> || std::is_same_v<Number, double>);
#define X(id, takes, result, int_op, float_op)     \
  if constexpr (f == BuiltinFunction::id) {        \
    if constexpr (std::is_same_v<Number, int64_t>) \
      return result_of(int_op);                    \
    else                                           \
      return result_of(float_op);                  \
  }
  VELK_TWO_OPERAND_BUILTINS(X)
#undef X
}

template <BuiltinFunction f>
VData int_binary(int64_t a, int64_t b) {
  return on_two<f>(a, b);
}

}  // namespace script::builtins

namespace script::builtins {

// The operands `f` takes and its result, from the list.
constexpr Operands operands_of(BuiltinFunction f) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) \
  case BuiltinFunction::id: return Operands::takes;
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: return Operands::Any;
  }
}

}  // namespace script::builtins
