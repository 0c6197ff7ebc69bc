// Built-ins for truth values and numbers: not, and, or, the arithmetic,
// equality and the numeric order.
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "base/fatal.h"
#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"
#include "script/builtins/operations.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

// The function-local static is built once, on first use, and lives until the program ends, so
// callers may keep the returned reference.
const VType& bool_type() {
  static const VType t(VSingleType::Bool{});
  return t;
}
const VType& number_type() {
  static const VType t({VSingleType::Int{}, VSingleType::Float{}});
  return t;
}

constexpr bool is_arithmetic(F f) { return is_two_operand(f) && !gives_truth(f); }

// The size test comes first and guards both index accesses, so a wrong argument count gives false
// instead of reading past the end.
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
  // Setting all three flags keeps the result type wide enough when nothing is known about the
  // argument.
  if (expanded.types.empty()) return {true, true, true};
  Kinds k;
  for (const VSingleType& alt : expanded.types) {
    // Flags accumulate over the alternatives, so int/float sets two of them. Kinds other than
    // these three leave no trace; the callers rule them out with both_fit.
    k.may_int |= alt.is<VSingleType::Int>();
    k.may_float |= alt.is<VSingleType::Float>();
    k.may_string |= alt.is<VSingleType::String>();
  }
  return k;
}

// An int result needs an int on both sides, and a float on either side makes the result float. So
// int with int gives int, int with float gives float, and int/float with int gives int/float, as
// the first may turn out to be either.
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
  if (operands_of(f) == Operands::NumbersOrTexts && both_fit(args, string_type(), info)) {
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

// There is no return after the last call: the function relies on wrong_kind never coming back.
// Bools and texts end there.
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

// Conversion to unsigned wraps modulo 2^64 and is defined for negative values. That lets
// `magnitude` negate in unsigned arithmetic: for -5 it computes 0 - (2^64 - 5), which is 5.
uint64_t bits(int64_t i) { return static_cast<uint64_t>(i); }

// |e| without overflow, also for the smallest int.
uint64_t magnitude(int64_t e) { return e < 0 ? 0 - bits(e) : bits(e); }

// Squares the base once per bit of the exponent and multiplies in the squares whose bit is set, so
// at most 64 rounds are needed. For 2.0 to the 5, binary 101, the result goes 2, stays 2 while b
// becomes 16, then reaches 32. An exponent of 0 skips the loop and gives 1, even for a NaN base.
double float_int_pow(double base, int64_t exp) {
  double result = 1.0;
  double b = base;
  for (uint64_t e = magnitude(exp); e != 0; e >>= 1) {
    if (e & 1) result *= b;
    b *= b;
  }
  // A negative exponent is handled by one reciprocal at the end: 2.0 to the -2 computes 4.0 and
  // returns 0.25.
  return exp < 0 ? 1.0 / result : result;
}

// Built-in `f` of the list on two ints, and on two floats.
VData int_op(F f, int64_t a, int64_t b) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) \
  case F::id: return int_binary<F::id>(a, b);
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: guard_failed(f, "as an operation on two values");
  }
}

VData float_op(F f, double a, double b) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) \
  case F::id: return on_two<F::id>(a, b);
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: guard_failed(f, "as an operation on two values");
  }
}

// Two numbers, or for a built-in that takes texts too, two texts.
VData on_numbers(F f, const VData& left, const VData& right) {
  if (operands_of(f) == Operands::NumbersOrTexts) {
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

}  // namespace

bool can_take_numbers(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (is_two_operand(f)) {
    switch (operands_of(f)) {
      case Operands::Numbers: return both_fit(args, number_type(), info);
      case Operands::NumbersOrTexts:
        return both_fit(args, number_type(), info) || both_fit(args, string_type(), info);
      case Operands::Any: return args.size() == 2;
    }
  }
  switch (f) {
    case F::Not: return args.size() == 1 && fits(args[0], bool_type(), info);
    case F::And:
    case F::Or: return both_fit(args, bool_type(), info);
    default: guard_failed(f, "in the numbers group");
  }
}

VType returns_numbers(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (is_arithmetic(f)) return arithmetic_returns(f, args, info);
  if (gives_truth(f)) return bool_type();
  switch (f) {
    case F::Not:
    case F::And:
    case F::Or: return bool_type();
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

// A two-operand built-in on two evaluated operands.
template <F f>
VData on_values(const VData& left, const VData& right) {
  const auto* a = left.as<VDataEnum::Int>();
  const auto* b = right.as<VDataEnum::Int>();
  if (a && b) return int_binary<f>(a->value, b->value);
  if constexpr (operands_of(f) == Operands::Any) {
    return VData::boolean(VDataEnum::eq(left, right));
  } else {
    return on_numbers(f, left, right);
  }
}

template <F f>
VData binary(const Args& args) {
  expect_args(f, args, 2);
  const VData left = eval_arg(args, 0, f);
  const VData right = eval_arg(args, 1, f);
  return on_values<f>(left, right);
}

// How built-in `f` of the numbers group runs.
template <F f>
VData run_numbers(const Args& args) {
  if constexpr (f == F::Not) {
    return unary_logic<f>(args);
  } else if constexpr (f == F::And || f == F::Or) {
    return binary_logic<f>(args);
  } else {
    static_assert(is_two_operand(f), "a built-in of the numbers group without a way to run");
    return binary<f>(args);
  }
}

}  // namespace

// The run functions of the numbers group, from the one list.
#define VELK_RUN_OF_Numbers(id, run) \
  VData run(const Args& args) { return run_numbers<F::id>(args); }
#define VELK_RUN_OF_Functions(id, run)
#define VELK_RUN_OF_Console(id, run)
#define VELK_RUN_OF_System(id, run)
#define VELK_RUN_OF_Lists(id, run)
#define VELK_RUN_OF_Text(id, run)
#define X(id, name, group, run, effect) VELK_RUN_OF_##group(id, run)
VELK_BUILTINS(X)
#undef X
#undef VELK_RUN_OF_Numbers
#undef VELK_RUN_OF_Functions
#undef VELK_RUN_OF_Console
#undef VELK_RUN_OF_System
#undef VELK_RUN_OF_Lists
#undef VELK_RUN_OF_Text

BinaryOp binary_op(F f) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) \
  case F::id: return on_values<F::id>;
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: return nullptr;
  }
}

}  // namespace script::builtins
