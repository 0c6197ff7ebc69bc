// Shortcuts for the calls most loops are made of: arithmetic and
// comparisons on variables and constants, get and assume1 on a variable, a
// text growing by x = add(x t), and v = get(l i). Each gives exactly what
// the general runners give, and falls back on them wherever it cannot.
#include <iterator>

#include "script/builtins/int_ops.h"
#include "script/code_runnable/runners.h"
#include "script/fast_paths.h"
#include "script/fatal.h"

namespace script::interpreter {
namespace {

// A built-in call goes straight to the built-in's own run function.
template <VData (*run)(const std::vector<RStatement>&, VariableTable&, const GSInfo&)>
[[gnu::always_inline]] inline VData run_builtin(const E& op, VariableTable& table,
                                                const GSInfo& info) {
  return run(payload<E::BuiltinFunctionCall>(op).args, table, info);
}

// In id order, from the one list of the built-ins.
constexpr const E::Runners* kBuiltinRunners[] = {
#define X(id, name, group, run, effect) runners_of<run_builtin<builtins::run>>(),
    VELK_BUILTINS(X)
#undef X
};

// The built-in's own run function, for any call.
const E::Runners* general_builtin_runners(const E::BuiltinFunctionCall& x) {
  auto id = static_cast<size_t>(x.builtin);
  if (id >= std::size(kBuiltinRunners)) internal_error("built-in id out of range");
  return kBuiltinRunners[id];
}

// ---- Built-in calls on two values ----
//
// Arithmetic and comparisons mostly take variables and constants: their
// values are taken where they stand instead of through statement runs.

// How an operand is had.
enum class Operand { Read, Constant, Other };

Operand operand_kind(const RStatement& s) {
  if (s.output_to) return Operand::Other;
  switch (s.statement->leaf()) {
    case E::Leaf::Read: return Operand::Read;
    case E::Leaf::Constant: return Operand::Constant;
    case E::Leaf::None: break;
  }
  return Operand::Other;
}

// The value of a read or a constant where it stands; only while no other
// thread could write the variable.
template <Operand kind>
[[gnu::always_inline]] inline const VData& in_place(const RStatement& s, VariableTable& table) {
  static_assert(kind != Operand::Other);
  if constexpr (kind == Operand::Read) {
    return cell_at(table, payload<E::Variable>(*s.statement).slot)->value;
  } else {
    return payload<E::Value>(*s.statement).value;
  }
}

// What `v.assume1()` gives when v's value is at hand: the one-element
// tuple's element, or the value itself when it is no tuple; null otherwise
// (the built-in then runs, and stops). Only while no other thread could
// write v.
const VData* assumed_in_place(const E::BuiltinFunctionCall& x, VariableTable& table) {
  const VData& v = in_place<Operand::Read>(x.args[0], table);
  const auto* tuple = v.as<VDataEnum::Tuple>();
  if (!tuple) return &v;
  if (tuple->elements.size() == 1) return &tuple->elements.front();
  return nullptr;
}

VData run_assume1_of_read(const E& op, VariableTable& table, const GSInfo& info);

// The operand's value: where it stands, or a copy in `keep`. A read is
// copied when `copy` says that a later operand could change the variable,
// or when another thread could. Of the other operands, `v.assume1()` (the
// usual way to take an optional result) is taken where it stands like a
// read.
template <Operand kind>
[[gnu::always_inline]] inline const VData& operand(const RStatement& s, VariableTable& table,
                                                   const GSInfo& info, VData& keep, bool copy) {
  if constexpr (kind == Operand::Read) {
    if (!copy && !script_threads_started()) return in_place<kind>(s, table);
    keep = read(*cell_at(table, payload<E::Variable>(*s.statement).slot));
    return keep;
  } else if constexpr (kind == Operand::Constant) {
    return in_place<kind>(s, table);
  } else {
    if (!copy && !s.output_to && s.statement->runners() == runners_of<run_assume1_of_read>() &&
        !script_threads_started()) {
      const auto& x = payload<E::BuiltinFunctionCall>(*s.statement);
      if (const VData* value = assumed_in_place(x, table)) return *value;
    }
    keep = s.run(table, info);
    return keep;
  }
}

// Two ints go straight to the integer operation; anything else to the
// built-in's computation on two values.
template <BuiltinFunction f>
[[gnu::always_inline]] inline VData compute(const E::BuiltinFunctionCall& x, const VData& left,
                                            const VData& right) {
  const auto* a = left.as<VDataEnum::Int>();
  const auto* b = right.as<VDataEnum::Int>();
  if (a && b) return builtins::int_binary<f>(a->value, b->value);
  return x.binary(left, right);
}

template <BuiltinFunction f, Operand a, Operand b>
[[gnu::always_inline]] inline VData run_binary(const E& op, VariableTable& table,
                                               const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  if constexpr (a != Operand::Other && b != Operand::Other) {
    // Nothing runs between the two reads: both are taken where they stand.
    if (!script_threads_started())
      return compute<f>(x, in_place<a>(x.args[0], table), in_place<b>(x.args[1], table));
  }
  VData keep_left;
  VData keep_right;
  const bool right_may_write = b == Operand::Other && !x.args[1].pure();
  const VData& left = operand<a>(x.args[0], table, info, keep_left, right_may_write);
  const VData& right = operand<b>(x.args[1], table, info, keep_right, false);
  return compute<f>(x, left, right);
}

template <BuiltinFunction f, Operand a>
const E::Runners* binary_runners(Operand b) {
  switch (b) {
    case Operand::Read: return runners_of<run_binary<f, a, Operand::Read>>();
    case Operand::Constant: return runners_of<run_binary<f, a, Operand::Constant>>();
    case Operand::Other: break;
  }
  return runners_of<run_binary<f, a, Operand::Other>>();
}

template <BuiltinFunction f>
const E::Runners* binary_runners(Operand a, Operand b) {
  switch (a) {
    case Operand::Read: return binary_runners<f, Operand::Read>(b);
    case Operand::Constant: return binary_runners<f, Operand::Constant>(b);
    case Operand::Other: break;
  }
  return binary_runners<f, Operand::Other>(b);
}

// The runners of the arithmetic and comparison built-ins, by operation.
const E::Runners* binary_runners(BuiltinFunction f, Operand a, Operand b) {
  using F = BuiltinFunction;
  switch (f) {
    case F::Add: return binary_runners<F::Add>(a, b);
    case F::Sub: return binary_runners<F::Sub>(a, b);
    case F::Mul: return binary_runners<F::Mul>(a, b);
    case F::Div: return binary_runners<F::Div>(a, b);
    case F::Mod: return binary_runners<F::Mod>(a, b);
    case F::Pow: return binary_runners<F::Pow>(a, b);
    case F::Min: return binary_runners<F::Min>(a, b);
    case F::Max: return binary_runners<F::Max>(a, b);
    case F::Eq: return binary_runners<F::Eq>(a, b);
    case F::Gt: return binary_runners<F::Gt>(a, b);
    case F::Lt: return binary_runners<F::Lt>(a, b);
    case F::Gtoe: return binary_runners<F::Gtoe>(a, b);
    case F::Ltoe: return binary_runners<F::Ltoe>(a, b);
    default: internal_error("not an arithmetic or comparison built-in");
  }
}

// `v.assume1()` on a variable, read where it stands; anything else goes to
// the built-in, which stops.
VData run_assume1_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  if (!script_threads_started()) {
    if (const VData* value = assumed_in_place(x, table)) return *value;
  }
  return builtins::run_assume1(x.args, table, info);
}

// The element that `get(l i)` on a list variable finds, or null when the
// list is not at hand (then the built-in runs). The index runs first when it
// cannot change the list, which is then read where it stands.
const VData* element_of_read(const E::BuiltinFunctionCall& x, VariableTable& table,
                             const GSInfo& info, bool& found) {
  found = false;
  if (script_threads_started() || !x.args[1].pure()) return nullptr;
  VData index = x.args[1].run(table, info);
  const auto* list = in_place<Operand::Read>(x.args[0], table).as<VDataEnum::List>();
  const auto* i = index.as<VDataEnum::Int>();
  if (!list || !i) return nullptr;
  found = true;
  if (i->value < 0 || static_cast<uint64_t>(i->value) >= list->elements.size()) return nullptr;
  return &list->elements[static_cast<size_t>(i->value)];
}

// `get(l i)` on a list variable; anything else goes to the built-in (which
// may run the index again: it only computes).
VData run_get_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  bool found = false;
  const VData* element = element_of_read(x, table, info, found);
  if (element) return VData::some(*element);
  if (found) return VData();
  return builtins::run_get(x.args, table, info);
}

// `v = get(l i)`, as in a loop over a list: the element goes into v's own
// one-element tuple when nothing else holds that tuple, instead of into a
// new one. Nothing can tell the two apart.
VData run_assign_get_of_read(const RStatement& s, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(*s.statement);
  bool found = false;
  const VData* element = element_of_read(x, table, info, found);
  VariableCell& cell = *cell_at(table, s.output_to->first);
  if (element) {
    VData copy = *element;
    if (cell.value.is<VDataEnum::Tuple>()) {
      const auto* old = cell.value.as<VDataEnum::Tuple>();
      if (old->elements.size() == 1) {
        auto* own = cell.value.mut<VDataEnum::Tuple>();
        own->elements.front().swap(copy);
        return VData();
      }
    }
    VData value = VData::some(std::move(copy));
    store(cell, value);
    return VData();
  }
  VData value = found ? VData() : builtins::run_get(x.args, table, info);
  store(cell, value);
  return VData();
}

}  // namespace

const E::Runners* builtin_runners(const E::BuiltinFunctionCall& x) {
  if (!fast::kShortcutRunners) return general_builtin_runners(x);
  if (x.builtin == BuiltinFunction::Get && x.args.size() == 2 &&
      operand_kind(x.args[0]) == Operand::Read)
    return runners_of<run_get_of_read>();
  if (x.builtin == BuiltinFunction::Assume1 && x.args.size() == 1 &&
      operand_kind(x.args[0]) == Operand::Read)
    return runners_of<run_assume1_of_read>();
  if (!x.binary || !builtins::is_int_binary(x.builtin) || x.args.size() != 2)
    return general_builtin_runners(x);
  return binary_runners(x.builtin, operand_kind(x.args[0]), operand_kind(x.args[1]));
}

namespace {

// `x = add(x t)` on texts, where `t` only reads and computes: the text grows
// in place when nothing else can see it. A cell that only this table holds
// has no reference to it and is in no other thread's table, and `t` cannot
// change `x`, so running `t` first and then appending gives what reading
// `x`, running `t` and storing the sum gives; the text is copied only when
// another value shares it. Growing a text one piece at a time is then
// linear in its length instead of quadratic.
VData run_append(const RStatement& s, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(*s.statement);
  const Cell& cell = cell_at(table, s.output_to->first);
  VData right = x.args[1].run(table, info);
  const auto* piece = right.as<VDataEnum::String>();
  if (piece && cell.use_count() == 1) {
    if (auto* text = cell->value.mut<VDataEnum::String>()) {
      text->text += piece->text;
      return VData();
    }
  }
  VData left = read(*cell);
  VData sum = x.binary(left, right);
  store(*cell, sum);
  return VData();
}

bool is_append_to_itself(const RStatement& s) {
  const auto* x = s.statement->get<E::BuiltinFunctionCall>();
  if (!x || x->builtin != BuiltinFunction::Add || x->args.size() != 2 || !x->binary) return false;
  const auto& [slot, derefs] = *s.output_to;
  const RStatement& left = x->args[0];
  const auto* read = left.statement->get<E::Variable>();
  if (derefs != 0 || left.output_to || !read || read->is_ref || read->slot != slot) return false;
  if (!x->args[1].pure()) return false;
  // Only where the sum can be a text: numbers keep the plain assignment.
  for (const VSingleType& t : read->type.types)
    if (t.is<VSingleType::String>()) return true;
  return false;
}

}  // namespace

RStatement::Runner assigning_shortcut(const RStatement& s) {
  if (fast::kAppendInPlace && is_append_to_itself(s)) return run_append;
  if (s.statement->runners() == runners_of<run_get_of_read>() && s.output_to->second == 0)
    return run_assign_get_of_read;
  return nullptr;
}

}  // namespace script::interpreter
