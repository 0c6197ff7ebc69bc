// The arithmetic and comparison built-ins on two ints: the numbers group
// computes them here, and the interpreter calls them inline when both
// operands of such a call are ints.
#pragma once

#include <cstdint>
#include <limits>

#include "script/builtins/builtins.h"
#include "base/fatal.h"
#include "script/val_data.h"

namespace script::builtins {

// Whether `f` is one of the operations below.
constexpr bool is_int_binary(BuiltinFunction f) {
  using F = BuiltinFunction;
  switch (f) {
    case F::Add:
    case F::Sub:
    case F::Mul:
    case F::Div:
    case F::Mod:
    case F::Pow:
    case F::Min:
    case F::Max:
    case F::Eq:
    case F::Gt:
    case F::Lt:
    case F::Gtoe:
    case F::Ltoe: return true;
    default: return false;
  }
}

namespace detail {
inline int64_t wrap(uint64_t u) { return static_cast<int64_t>(u); }
inline uint64_t bits(int64_t i) { return static_cast<uint64_t>(i); }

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
}  // namespace detail

// Ints wrap around on overflow; division and remainder by zero, or of the
// smallest int by -1, are fatal stops.
template <BuiltinFunction f>
VData int_binary(int64_t a, int64_t b) {
  using F = BuiltinFunction;
  using detail::bits;
  using detail::wrap;
  constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();
  static_assert(is_int_binary(f));
  if constexpr (f == F::Add) return VData::integer(wrap(bits(a) + bits(b)));
  if constexpr (f == F::Sub) return VData::integer(wrap(bits(a) - bits(b)));
  if constexpr (f == F::Mul) return VData::integer(wrap(bits(a) * bits(b)));
  if constexpr (f == F::Div) {
    if (b == 0) base::fatal_stop("attempt to divide by zero");
    if (a == kMinInt && b == -1) base::fatal_stop("attempt to divide with overflow");
    return VData::integer(a / b);
  }
  if constexpr (f == F::Mod) {
    if (b == 0) base::fatal_stop("attempt to calculate the remainder with a divisor of zero");
    if (a == kMinInt && b == -1) base::fatal_stop("attempt to calculate the remainder with overflow");
    return VData::integer(a % b);
  }
  if constexpr (f == F::Pow) return VData::integer(detail::int_pow(a, b));
  if constexpr (f == F::Min) return VData::integer(a < b ? a : b);
  if constexpr (f == F::Max) return VData::integer(a > b ? a : b);
  if constexpr (f == F::Eq) return VData::boolean(a == b);
  if constexpr (f == F::Gt) return VData::boolean(a > b);
  if constexpr (f == F::Lt) return VData::boolean(a < b);
  if constexpr (f == F::Gtoe) return VData::boolean(a >= b);
  if constexpr (f == F::Ltoe) return VData::boolean(a <= b);
}

}  // namespace script::builtins
