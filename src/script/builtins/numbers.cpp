// Built-ins for truth values and numbers: not, and, or, the arithmetic,
// equality and the numeric order.
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"
#include "script/builtins/int_ops.h"
#include "base/fatal.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

const VType& bool_type() {
  static const VType t(VSingleType::Bool{});
  return t;
}
const VType& number_type() {
  static const VType t({VSingleType::Int{}, VSingleType::Float{}});
  return t;
}

constexpr bool is_arithmetic(F f) {
  switch (f) {
    case F::Add:
    case F::Sub:
    case F::Mul:
    case F::Div:
    case F::Mod:
    case F::Pow:
    case F::Min:
    case F::Max: return true;
    default: return false;
  }
}

bool both_fit(const std::vector<VType>& args, const VType& t, const GlobalScriptInfo& info) {
  return args.size() == 2 && fits(args[0], t, info) && fits(args[1], t, info);
}

// ---- Static result type ----

// What an argument may be at run time, custom types expanded. The empty type
// (a call that never returns) may be anything the check lets it be.
struct Kinds {
  bool may_int = false;
  bool may_float = false;
  bool may_string = false;
};

Kinds kinds_of(const VType& t, const GlobalScriptInfo& info) {
  const VType expanded = expand_custom(t, info);
  if (expanded.types.empty()) return {true, true, true};
  Kinds k;
  for (const VSingleType& alt : expanded.types) {
    k.may_int |= alt.is<VSingleType::Int>();
    k.may_float |= alt.is<VSingleType::Float>();
    k.may_string |= alt.is<VSingleType::String>();
  }
  return k;
}

VType numeric_result(const Kinds& a, const Kinds& b) {
  if (a.may_int && b.may_int) {
    if (a.may_float || b.may_float) return number_type();
    return VType(VSingleType::Int{});
  }
  if (a.may_int || a.may_float || b.may_int || b.may_float) return VType(VSingleType::Float{});
  return VType();
}

// The numeric result, and for `add` the string beside it, each only where
// the check lets both arguments be of that kind; so the result holds every
// value the call can give and no kind it cannot.
VType arithmetic_returns(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (args.size() != 2) guard_failed(f, "result type without 2 args");
  VType out;
  if (both_fit(args, number_type(), info)) {
    out = numeric_result(kinds_of(args[0], info), kinds_of(args[1], info));
  }
  if (f == F::Add && both_fit(args, string_type(), info)) {
    if (kinds_of(args[0], info).may_string && kinds_of(args[1], info).may_string) {
      out |= string_type();
    }
  }
  return out;
}

// ---- Values ----

bool as_bool(F f, const VData& v) {
  const auto* b = v.as<VDataEnum::Bool>();
  if (!b) wrong_kind(f, "on a non-bool");
  return b->value;
}

// An int or a float operand.
using Number = std::variant<int64_t, double>;

Number as_number(F f, const VData& v) {
  if (const auto* i = v.as<VDataEnum::Int>()) return i->value;
  if (const auto* d = v.as<VDataEnum::Float>()) return d->value;
  wrong_kind(f, "on a non-number");
}

// Nearest double, ties to even (the default rounding of the conversion).
double to_float(const Number& n) {
  if (const auto* i = std::get_if<int64_t>(&n)) return static_cast<double>(*i);
  return std::get<double>(n);
}

uint64_t bits(int64_t i) { return static_cast<uint64_t>(i); }

// |e| without overflow, also for the smallest int.
uint64_t magnitude(int64_t e) { return e < 0 ? 0 - bits(e) : bits(e); }

double float_int_pow(double base, int64_t exp) {
  double result = 1.0;
  double b = base;
  for (uint64_t e = magnitude(exp); e != 0; e >>= 1) {
    if (e & 1) result *= b;
    b *= b;
  }
  return exp < 0 ? 1.0 / result : result;
}

VData int_op(F f, int64_t a, int64_t b) {
  switch (f) {
    case F::Add: return int_binary<F::Add>(a, b);
    case F::Sub: return int_binary<F::Sub>(a, b);
    case F::Mul: return int_binary<F::Mul>(a, b);
    case F::Div: return int_binary<F::Div>(a, b);
    case F::Mod: return int_binary<F::Mod>(a, b);
    case F::Pow: return int_binary<F::Pow>(a, b);
    case F::Min: return int_binary<F::Min>(a, b);
    case F::Max: return int_binary<F::Max>(a, b);
    default: guard_failed(f, "as arithmetic");
  }
}

VData float_op(F f, double a, double b) {
  switch (f) {
    case F::Add: return VData::floating(a + b);
    case F::Sub: return VData::floating(a - b);
    case F::Mul: return VData::floating(a * b);
    case F::Div: return VData::floating(a / b);
    case F::Mod: return VData::floating(std::fmod(a, b));
    case F::Pow: return VData::floating(std::pow(a, b));
    case F::Min:
      if (std::isnan(a)) return VData::floating(b);
      if (std::isnan(b)) return VData::floating(a);
      return VData::floating(b < a ? b : a);
    case F::Max:
      if (std::isnan(a)) return VData::floating(b);
      if (std::isnan(b)) return VData::floating(a);
      return VData::floating(b > a ? b : a);
    default: guard_failed(f, "as arithmetic");
  }
}

VData arithmetic(F f, const VData& left, const VData& right) {
  const auto* li = left.as<VDataEnum::Int>();
  const auto* ri = right.as<VDataEnum::Int>();
  if (li && ri) return int_op(f, li->value, ri->value);
  if (f == F::Add) {
    const auto* a = left.as<VDataEnum::String>();
    const auto* b = right.as<VDataEnum::String>();
    if (a && b) return VData::string(a->text + b->text);
    if (a || b) wrong_kind(f, "on a text and a non-text");
  }
  const Number a = as_number(f, left);
  const Number b = as_number(f, right);
  const auto* ai = std::get_if<int64_t>(&a);
  const auto* bi = std::get_if<int64_t>(&b);
  if (ai && bi) return int_op(f, *ai, *bi);
  // A float base to an int power keeps the exact integer exponent.
  if (f == F::Pow && bi) return VData::floating(float_int_pow(std::get<double>(a), *bi));
  return float_op(f, to_float(a), to_float(b));
}

inline bool compare(F f, const VData& left, const VData& right) {
  const Number a = as_number(f, left);
  const Number b = as_number(f, right);
  const auto* ai = std::get_if<int64_t>(&a);
  const auto* bi = std::get_if<int64_t>(&b);
  if (ai && bi) {
    switch (f) {
      case F::Gt: return *ai > *bi;
      case F::Lt: return *ai < *bi;
      case F::Gtoe: return *ai >= *bi;
      case F::Ltoe: return *ai <= *bi;
      default: break;
    }
  } else {
    const double x = to_float(a);
    const double y = to_float(b);
    switch (f) {
      case F::Gt: return x > y;
      case F::Lt: return x < y;
      case F::Gtoe: return x >= y;
      case F::Ltoe: return x <= y;
      default: break;
    }
  }
  guard_failed(f, "as comparison");
}

}  // namespace

bool can_take_numbers(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  switch (f) {
    case F::Not: return args.size() == 1 && fits(args[0], bool_type(), info);
    case F::And:
    case F::Or: return both_fit(args, bool_type(), info);
    case F::Add: return both_fit(args, number_type(), info) || both_fit(args, string_type(), info);
    case F::Eq: return args.size() == 2;
    case F::Sub:
    case F::Mul:
    case F::Div:
    case F::Mod:
    case F::Pow:
    case F::Gt:
    case F::Lt:
    case F::Gtoe:
    case F::Ltoe:
    case F::Min:
    case F::Max: return both_fit(args, number_type(), info);
    default: guard_failed(f, "in the numbers group");
  }
}

VType returns_numbers(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (is_arithmetic(f)) return arithmetic_returns(f, args, info);
  switch (f) {
    case F::Not:
    case F::And:
    case F::Or:
    case F::Eq:
    case F::Gt:
    case F::Lt:
    case F::Gtoe:
    case F::Ltoe: return bool_type();
    default: guard_failed(f, "in the numbers group");
  }
}

namespace {

template <F f>
VData unary_logic(const Args& args) {
  expect_args(f, args, 1);
  return VData::boolean(!as_bool(f, eval_arg(args, 0, f)));
}

// The second argument runs only when the first leaves the answer open.
template <F f>
VData binary_logic(const Args& args) {
  expect_args(f, args, 2);
  const bool first = as_bool(f, eval_arg(args, 0, f));
  if (first == (f == F::Or)) return VData::boolean(first);
  return VData::boolean(as_bool(f, eval_arg(args, 1, f)));
}

// The arithmetic and comparison built-ins on two evaluated operands.
// The arithmetic and comparison built-ins on two evaluated operands.
template <F f>
VData on_values(const VData& left, const VData& right) {
  const auto* a = left.as<VDataEnum::Int>();
  const auto* b = right.as<VDataEnum::Int>();
  if (a && b) return int_binary<f>(a->value, b->value);
  if constexpr (is_arithmetic(f)) {
    return arithmetic(f, left, right);
  } else if constexpr (f == F::Eq) {
    return VData::boolean(VDataEnum::eq(left, right));
  } else {
    return VData::boolean(compare(f, left, right));
  }
}

template <F f>
VData binary(const Args& args) {
  expect_args(f, args, 2);
  const VData left = eval_arg(args, 0, f);
  const VData right = eval_arg(args, 1, f);
  return on_values<f>(left, right);
}

}  // namespace

#define VELK_NUMBERS_RUN(name, how, id)                                                \
  VData name(const Args& args) { \
    return how<F::id>(args);                                              \
  }
VELK_NUMBERS_RUN(run_not, unary_logic, Not)
VELK_NUMBERS_RUN(run_and, binary_logic, And)
VELK_NUMBERS_RUN(run_or, binary_logic, Or)
VELK_NUMBERS_RUN(run_add, binary, Add)
VELK_NUMBERS_RUN(run_sub, binary, Sub)
VELK_NUMBERS_RUN(run_mul, binary, Mul)
VELK_NUMBERS_RUN(run_div, binary, Div)
VELK_NUMBERS_RUN(run_mod, binary, Mod)
VELK_NUMBERS_RUN(run_pow, binary, Pow)
VELK_NUMBERS_RUN(run_min, binary, Min)
VELK_NUMBERS_RUN(run_max, binary, Max)
VELK_NUMBERS_RUN(run_eq, binary, Eq)
VELK_NUMBERS_RUN(run_gt, binary, Gt)
VELK_NUMBERS_RUN(run_lt, binary, Lt)
VELK_NUMBERS_RUN(run_gtoe, binary, Gtoe)
VELK_NUMBERS_RUN(run_ltoe, binary, Ltoe)
#undef VELK_NUMBERS_RUN

BinaryOp binary_op(F f) {
  switch (f) {
    case F::Add: return on_values<F::Add>;
    case F::Sub: return on_values<F::Sub>;
    case F::Mul: return on_values<F::Mul>;
    case F::Div: return on_values<F::Div>;
    case F::Mod: return on_values<F::Mod>;
    case F::Pow: return on_values<F::Pow>;
    case F::Min: return on_values<F::Min>;
    case F::Max: return on_values<F::Max>;
    case F::Eq: return on_values<F::Eq>;
    case F::Gt: return on_values<F::Gt>;
    case F::Lt: return on_values<F::Lt>;
    case F::Gtoe: return on_values<F::Gtoe>;
    case F::Ltoe: return on_values<F::Ltoe>;
    default: return nullptr;
  }
}

}  // namespace script::builtins
