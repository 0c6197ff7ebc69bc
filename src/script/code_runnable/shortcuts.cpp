// Runners made for the shapes of calls that most programs are made of,
// chosen by the kinds of their operands (`fuse` notes them when a call is
// built): two-operand built-ins on reads, constants and elements taken
// where they stand, an if testing a comparison, optional results taken
// apart at once, run of a function variable, push onto a variable's list,
// x = f(x y) and x = add(x t) in place, v = get(l i) and t.i. Each gives
// exactly what the general runners give, and falls back on them wherever it
// cannot.
#include <iterator>
#include <string>
#include <type_traits>

#include "base/fast_paths.h"
#include "base/fatal.h"
#include "script/builtins/operations.h"
#include "script/code_runnable/runners.h"

namespace script::interpreter {
namespace {

// A built-in call goes straight to the built-in's own run function.
template <VData (*run)(const builtins::Args&)>
[[gnu::always_inline]] inline VData run_builtin(const E& op, VariableTable& table,
                                                const GSInfo& info) {
  return run(args_of(payload<E::BuiltinFunctionCall>(op).args, table, info));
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
  if (id >= std::size(kBuiltinRunners)) base::internal_error("built-in id out of range");
  return kBuiltinRunners[id];
}

// ---- Arguments at hand ----
//
// Arithmetic, comparisons and element reads mostly take variables,
// constants and elements of lists: their values are taken where they stand
// instead of through statement runs, as `fuse` found them when the call was
// built.

using Arg = E::FusedArg;
using Kind = Arg::Kind;

// The cell of a variable slot.
[[gnu::always_inline]] inline VariableCell& cell_of(VariableTable& table, uint32_t slot) {
  return *cell_at(table, slot);
}

// The variable `s` reads, if it is a plain read.
const E::Variable* plain_read(const RStatement& s) {
  if (s.output_to || s.statement->leaf() != E::Leaf::Read) return nullptr;
  return s.statement->get<E::Variable>();
}

// The call `s` makes of built-in `f` with `count` arguments, if it does.
const E::BuiltinFunctionCall* call_of(const RStatement& s, BuiltinFunction f, size_t count) {
  if (s.output_to) return nullptr;
  const auto* x = s.statement->get<E::BuiltinFunctionCall>();
  return x && x->builtin == f && x->args.size() == count ? x : nullptr;
}

Arg fused_arg(const RStatement& s);

// `get(l i)` on a list variable l with a read or a constant for an index,
// as the element that `assume1` takes apart; kind Run when it is no such
// call.
Arg element_arg(const RStatement& s) {
  Arg a;
  const auto* get = call_of(s, BuiltinFunction::Get, 2);
  const auto* list = get ? plain_read(get->args[0]) : nullptr;
  if (!list || !get->args[1].pure()) return a;
  Arg index = fused_arg(get->args[1]);
  if (index.kind != Kind::Read && index.kind != Kind::Constant) return a;
  a.kind = Kind::Element;
  a.slot = static_cast<uint32_t>(list->slot);
  a.index = index.kind;
  a.index_slot = index.slot;
  a.constant = std::move(index.constant);
  return a;
}

Arg fused_arg(const RStatement& s) {
  Arg a;
  if (s.output_to) return a;
  if (const auto* read = plain_read(s)) {
    a.kind = Kind::Read;
    a.slot = static_cast<uint32_t>(read->slot);
  } else if (s.statement->leaf() == E::Leaf::Constant) {
    a.kind = Kind::Constant;
    a.constant = s.statement->get<E::Value>()->value;
  } else if (const auto* v = s.statement->get<E::Variable>(); v && v->is_ref) {
    a.kind = Kind::Reference;
    a.slot = static_cast<uint32_t>(v->slot);
  } else if (const auto* assume1 = call_of(s, BuiltinFunction::Assume1, 1)) {
    if (const auto* read = plain_read(assume1->args[0])) {
      a.kind = Kind::Assumed;
      a.slot = static_cast<uint32_t>(read->slot);
    } else {
      a = element_arg(assume1->args[0]);
    }
  }
  return a;
}

// The element of `list` at `index`, or null.
[[gnu::always_inline]] inline const VData* element_at(const VData& list, const VData& index) {
  const auto* l = list.as<VDataEnum::List>();
  const auto* i = index.as<VDataEnum::Int>();
  if (!l || !i || i->value < 0 || static_cast<uint64_t>(i->value) >= l->elements.size())
    return nullptr;
  return &l->elements[static_cast<size_t>(i->value)];
}

// The element that `get(l i)` finds in list variable l where it stands, or
// null when it has none or l or i is not at hand.
[[gnu::always_inline]] inline const VData* element_in_place(const Arg& a, VariableTable& table) {
  VariableCell& list = cell_of(table, a.slot);
  if (!readable_in_place(list)) return nullptr;
  if (a.index == Kind::Constant) return element_at(list.value, a.constant);
  VariableCell& index = cell_of(table, a.index_slot);
  if (!readable_in_place(index)) return nullptr;
  return element_at(list.value, index.value);
}

// The element of the one-element tuple in a variable, or the variable's
// value itself when it is no tuple; null otherwise, or when it is not at
// hand (the built-in then runs, and stops where it must).
[[gnu::always_inline]] inline const VData* assumed_in_place(VariableCell& cell) {
  if (!readable_in_place(cell)) return nullptr;
  const auto* tuple = cell.value.as<VDataEnum::Tuple>();
  if (!tuple) return &cell.value;
  if (tuple->elements.size() == 1) return &tuple->elements.front();
  return nullptr;
}

// The value of an argument of this kind where it stands, or null when it
// is not at hand or must run.
template <Kind kind>
[[gnu::always_inline]] inline const VData* in_place(const Arg& a, VariableTable& table) {
  if constexpr (kind == Kind::Constant) {
    return &a.constant;
  } else if constexpr (kind == Kind::Read) {
    VariableCell& cell = cell_of(table, a.slot);
    return readable_in_place(cell) ? &cell.value : nullptr;
  } else if constexpr (kind == Kind::Element) {
    return element_in_place(a, table);
  } else if constexpr (kind == Kind::Assumed) {
    return assumed_in_place(cell_of(table, a.slot));
  } else {
    return nullptr;
  }
}

// The same for an argument whose kind is known only at run time.
[[gnu::always_inline]] inline const VData* at_hand(const Arg& a, VariableTable& table) {
  switch (a.kind) {
    case Kind::Read: return in_place<Kind::Read>(a, table);
    case Kind::Constant: return in_place<Kind::Constant>(a, table);
    case Kind::Element: return in_place<Kind::Element>(a, table);
    case Kind::Assumed: return in_place<Kind::Assumed>(a, table);
    case Kind::Reference:
    case Kind::Run: break;
  }
  return nullptr;
}

// The argument's value: where it stands, or else in `keep` (a read copied,
// the argument run). `copy` says that a later argument could change what
// it reads.
template <Kind kind>
[[gnu::always_inline]] inline const VData& operand(const Arg& a, const RStatement& s,
                                                   VariableTable& table, const GSInfo& info,
                                                   VData& keep, bool copy) {
  if constexpr (kind == Kind::Constant) return a.constant;
  if (!copy) {
    if (const VData* value = in_place<kind>(a, table)) return *value;
  }
  if constexpr (kind == Kind::Read) {
    keep = read(cell_of(table, a.slot));
  } else {
    keep = s.run(table, info);
  }
  return keep;
}

// ---- Built-in calls on two values ----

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

// Whether the argument's value is had without running anything.
constexpr bool is_leaf(Kind k) { return k == Kind::Read || k == Kind::Constant; }

// The call's value from its two operands: a VData, or for a comparison
// that an `if` tests, a bool.
template <BuiltinFunction f, typename Out>
[[gnu::always_inline]] inline Out finish(const E::BuiltinFunctionCall& x, const VData& left,
                                         const VData& right) {
  if constexpr (std::is_same_v<Out, bool>) {
    const auto* l = left.as<VDataEnum::Int>();
    const auto* r = right.as<VDataEnum::Int>();
    if (l && r)
      return builtins::int_binary<f>(l->value, r->value).template as<VDataEnum::Bool>()->value;
    VData result = x.binary(left, right);
    return result.as<VDataEnum::Bool>()->value;
  } else {
    return compute<f>(x, left, right);
  }
}

// The general way: each operand where it stands or copied, or run. The
// right argument runs after the left is taken: when it could write, the
// left is copied first.
template <BuiltinFunction f, Kind a, Kind b, typename Out>
[[gnu::noinline]] Out binary_by_copies(const E::BuiltinFunctionCall& x, VariableTable& table,
                                       const GSInfo& info) {
  VData keep_left;
  VData keep_right;
  const bool right_may_write = !is_leaf(b) && !x.args[1].pure();
  const VData& left = operand<a>((*x.fused)[0], x.args[0], table, info, keep_left, right_may_write);
  const VData& right = operand<b>((*x.fused)[1], x.args[1], table, info, keep_right, false);
  return finish<f, Out>(x, left, right);
}

// Both operands where they stand when they are at hand (nothing runs
// between taking them), or the left where it stands and a right that only
// computes run after it; the general way otherwise.
template <BuiltinFunction f, Kind a, Kind b, typename Out>
[[gnu::always_inline]] inline Out binary(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  if constexpr (a != Kind::Run) {
    if (const VData* left = in_place<a>((*x.fused)[0], table)) {
      if constexpr (b != Kind::Run) {
        if (const VData* right = in_place<b>((*x.fused)[1], table))
          return finish<f, Out>(x, *left, *right);
      } else if (x.args[1].pure()) {
        const VData right = x.args[1].run(table, info);
        return finish<f, Out>(x, *left, right);
      }
    }
  } else if constexpr (b != Kind::Run) {
    const VData left = x.args[0].run(table, info);
    if (const VData* right = in_place<b>((*x.fused)[1], table))
      return finish<f, Out>(x, left, *right);
    VData keep;
    return finish<f, Out>(x, left, operand<b>((*x.fused)[1], x.args[1], table, info, keep, false));
  }
  return binary_by_copies<f, a, b, Out>(x, table, info);
}

template <BuiltinFunction f, Kind a, Kind b>
[[gnu::always_inline]] inline VData run_binary(const E& op, VariableTable& table,
                                               const GSInfo& info) {
  return binary<f, a, b, VData>(op, table, info);
}

// A comparison's value as a bool, for an `if` that tests it.
template <BuiltinFunction f, Kind a, Kind b>
bool test_binary(const E& op, VariableTable& table, const GSInfo& info) {
  return binary<f, a, b, bool>(op, table, info);
}

template <BuiltinFunction f, Kind a, Kind b>
constexpr const E::Runners* binary_runners_of() {
  if constexpr (builtins::gives_truth(f)) {
    return runners_of<run_binary<f, a, b>, test_binary<f, a, b>>();
  } else {
    return runners_of<run_binary<f, a, b>>();
  }
}

template <BuiltinFunction f, Kind a>
const E::Runners* binary_runners(Kind b) {
  switch (b) {
    case Kind::Read: return binary_runners_of<f, a, Kind::Read>();
    case Kind::Constant: return binary_runners_of<f, a, Kind::Constant>();
    case Kind::Element: return binary_runners_of<f, a, Kind::Element>();
    case Kind::Assumed: return binary_runners_of<f, a, Kind::Assumed>();
    case Kind::Reference:
    case Kind::Run: break;
  }
  return binary_runners_of<f, a, Kind::Run>();
}

template <BuiltinFunction f>
const E::Runners* binary_runners(Kind a, Kind b) {
  switch (a) {
    case Kind::Read: return binary_runners<f, Kind::Read>(b);
    case Kind::Constant: return binary_runners<f, Kind::Constant>(b);
    case Kind::Element: return binary_runners<f, Kind::Element>(b);
    case Kind::Assumed: return binary_runners<f, Kind::Assumed>(b);
    case Kind::Reference:
    case Kind::Run: break;
  }
  return binary_runners<f, Kind::Run>(b);
}

// The runners of the two-operand built-ins, by operation.
const E::Runners* binary_runners(BuiltinFunction f, Kind a, Kind b) {
  switch (f) {
#define X(id, takes, result, int_op, float_op) \
  case BuiltinFunction::id: return binary_runners<BuiltinFunction::id>(a, b);
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: base::internal_error("not a two-operand built-in");
  }
}

// ---- Optional results taken apart at once ----

// `v.assume1()` on a variable, read where it stands; anything else goes to
// the built-in, which stops.
VData run_assume1_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  if (const VData* value = assumed_in_place(cell_of(table, (*x.fused)[0].slot))) return *value;
  return builtins::run_assume1(args_of(x.args, table, info));
}

// What `get(l i)` on a list variable with an index that only computes finds
// where l stands: the element, or null with `none` set when l is a list
// without it, or null alone when l is not at hand as a list (the built-in
// then runs, which runs the index again: it only computes). `index` keeps
// an index that had to run.
[[gnu::always_inline]] inline const VData* got_in_place(const E::BuiltinFunctionCall& x,
                                                        VariableTable& table, const GSInfo& info,
                                                        VData& index_kept, bool& none) {
  none = false;
  VariableCell& list = cell_of(table, (*x.fused)[0].slot);
  if (!readable_in_place(list)) return nullptr;
  const auto* l = list.value.as<VDataEnum::List>();
  if (!l) return nullptr;
  const VData* index = at_hand((*x.fused)[1], table);
  if (!index) {
    index_kept = x.args[1].run(table, info);
    index = &index_kept;
  }
  const auto* i = index->as<VDataEnum::Int>();
  if (!i) return nullptr;
  if (i->value < 0 || static_cast<uint64_t>(i->value) >= l->elements.size()) {
    none = true;
    return nullptr;
  }
  return &l->elements[static_cast<size_t>(i->value)];
}

// `get(l i)` on a list variable: [element] or [].
VData run_get_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  VData index;
  bool none = false;
  if (const VData* element = got_in_place(x, table, info, index, none))
    return VData::some(*element);
  if (none) return VData();
  return builtins::run_get(args_of(x.args, table, info));
}

// `assume1(x)` of a call that gives an optional (`get`, `pop`, `remove`,
// `matches`): the value without the one-element tuple around it.
VData run_assume1_of_optional(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  const auto& inner = payload<E::BuiltinFunctionCall>(*x.args[0].statement);
  if (std::optional<VData> value =
          builtins::optional_run(inner.builtin)(args_of(inner.args, table, info)))
    return std::move(*value);
  builtins::assume1_failed(args_of(x.args, table, info));
}

// `assume1(get(l i))` on a list variable: a copy of the element.
VData run_assume1_of_element(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  if (const VData* element = element_in_place((*x.fused)[0], table)) return *element;
  return run_assume1_of_optional(op, table, info);
}

// `v = get(l i)`, as in a loop over a list: the element goes into v's own
// one-element tuple when nothing else holds that tuple, instead of into a
// new one. Nothing can tell the two apart.
VData run_assign_get_of_read(const RStatement& s, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(*s.statement);
  VariableCell& cell = *cell_at(table, s.output_to->first);
  VData index;
  bool none = false;
  VData value;
  if (const VData* element = got_in_place(x, table, info, index, none)) {
    if (readable_in_place(cell) && cell.value.unshared()) {
      if (const auto* old = cell.value.as<VDataEnum::Tuple>(); old && old->elements.size() == 1) {
        cell.value.mut<VDataEnum::Tuple>()->elements.front() = *element;
        return VData();
      }
    }
    value = VData::some(*element);
  } else if (!none) {
    value = builtins::run_get(args_of(x.args, table, info));
  }
  store(cell, value);
  return VData();
}

// `run(f a...)` with f a variable: the function value is read without a
// statement run (and kept: the body may assign another to f), each argument
// is checked and stored before the next runs, and the body runs.
VData run_run_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  const VData function = read(cell_of(table, (*x.fused)[0].slot));
  const auto* value = function.as<VDataEnum::Function>();
  if (!value || !value->function || value->function->inputs.size() != x.args.size() - 1)
    return builtins::run_run(args_of(x.args, table, info));  // which stops
  const FunctionBody& f = *value->function;
  for (size_t i = 0; i < f.inputs.size(); ++i) {
    VData keep;
    if (i == 0 && (*x.fused)[1].kind == Kind::Read) {
      keep = read(cell_of(table, (*x.fused)[1].slot));
    } else {
      keep = x.args[i + 1].run(table, info);
    }
    builtins::pass_run_argument(f, i, std::move(keep), table, info);
  }
  return f.run(table, info);
}

// `push(&l v)`: v first, then the list in l's cell grows under the cell's
// lock. Taking &l changes nothing, so it may wait until v has run.
VData run_push_to_variable(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  const Arg& value_arg = (*x.fused)[1];
  VData value;
  if (value_arg.kind == Kind::Read) {
    value = read(cell_of(table, value_arg.slot));
  } else if (value_arg.kind == Kind::Constant) {
    value = value_arg.constant;
  } else {
    value = x.args[1].run(table, info);
  }
  CellLock lock(cell_of(table, (*x.fused)[0].slot));
  // A reference to a tuple or a text passes the check; it is left as it is.
  if (auto* list = lock.value().mut<VDataEnum::List>()) list->elements.push_back(std::move(value));
  return VData();
}

// `assume1(x)` or `assume1(x message)` of a call that gives an optional.
bool takes_an_optional_apart(const E::BuiltinFunctionCall& x) {
  if (x.builtin != BuiltinFunction::Assume1 || x.args.empty() || x.args.size() > 2 ||
      x.args[0].output_to)
    return false;
  const auto* inner = x.args[0].statement->get<E::BuiltinFunctionCall>();
  return inner && builtins::optional_run(inner->builtin);
}

}  // namespace

namespace {

// The built-ins whose runners read the fused arguments.
bool runs_fused(BuiltinFunction f) {
  using F = BuiltinFunction;
  return builtins::is_two_operand(f) || f == F::Get || f == F::Assume1 || f == F::Run ||
         f == F::Push;
}

}  // namespace

void fuse(E::BuiltinFunctionCall& x) {
  if (!base::fast::kShortcutRunners || x.args.empty() || !runs_fused(x.builtin)) return;
  std::array<Arg, 2> args;
  for (size_t i = 0; i < args.size() && i < x.args.size(); i++) args[i] = fused_arg(x.args[i]);
  // assume1 takes the element of a list apart where it stands.
  if (x.builtin == BuiltinFunction::Assume1 && x.args.size() <= 2) {
    Arg element = element_arg(x.args[0]);
    if (element.kind == Kind::Element) args[0] = std::move(element);
  }
  x.fused = std::move(args);
}

const E::Runners* builtin_runners(const E::BuiltinFunctionCall& x) {
  if (!x.fused) return general_builtin_runners(x);
  const Arg& first = (*x.fused)[0];
  if (x.builtin == BuiltinFunction::Get && x.args.size() == 2 && first.kind == Kind::Read &&
      x.args[1].pure())
    return runners_of<run_get_of_read>();
  if (x.builtin == BuiltinFunction::Assume1 && x.args.size() == 1 && first.kind == Kind::Read)
    return runners_of<run_assume1_of_read>();
  if (x.builtin == BuiltinFunction::Assume1 && first.kind == Kind::Element)
    return runners_of<run_assume1_of_element>();
  if (takes_an_optional_apart(x)) return runners_of<run_assume1_of_optional>();
  if (x.builtin == BuiltinFunction::Run && first.kind == Kind::Read)
    return runners_of<run_run_of_read>();
  if (x.builtin == BuiltinFunction::Push && x.args.size() == 2 && first.kind == Kind::Reference)
    return runners_of<run_push_to_variable>();
  if (!x.binary || !builtins::is_two_operand(x.builtin) || x.args.size() != 2)
    return general_builtin_runners(x);
  return binary_runners(x.builtin, first.kind, (*x.fused)[1].kind);
}

namespace {

// `x = add(x t)` on texts, where `t` only reads and computes: the text grows
// in place, under the cell's lock, when no other value shares it. `t`
// cannot change `x`, so running `t` first and then appending gives what
// reading `x`, running `t` and storing the sum gives, with nothing of
// another thread between the read and the store; the text is copied first
// only when another value shares it. Growing a text one piece at a time is
// then linear in its length instead of quadratic.
VData run_append(const RStatement& s, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(*s.statement);
  VariableCell& cell = *cell_at(table, s.output_to->first);
  VData right = x.args[1].run(table, info);
  if (const auto* piece = right.as<VDataEnum::String>()) {
    CellLock lock(cell);
    if (auto* text = lock.value().mut<VDataEnum::String>()) {
      text->text += piece->text;
      return VData();
    }
  }
  VData left = read(cell);
  VData sum = x.binary(left, right);
  store(cell, sum);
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

// `x = f(x y)` for an arithmetic or comparison built-in f, where y only
// reads and computes: y runs first, then the result is computed from x
// where it stands and written into x's cell, the same as reading x, running
// y and storing the result.
template <BuiltinFunction f>
[[gnu::always_inline]] inline void update_in_place(const E::BuiltinFunctionCall& x, VData& target,
                                                   const VData& right) {
  const auto* r = right.as<VDataEnum::Int>();
  if (const auto* l = target.as<VDataEnum::Int>(); l && r) {
    target = builtins::int_binary<f>(l->value, r->value);
  } else {
    VData result = compute<f>(x, target, right);
    target.swap(result);
  }
}

template <BuiltinFunction f, Kind b>
VData run_update(const RStatement& s, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(*s.statement);
  VariableCell& cell = cell_of(table, (*x.fused)[0].slot);
  if (readable_in_place(cell)) {
    if constexpr (b == Kind::Run) {
      const VData right = x.args[1].run(table, info);
      update_in_place<f>(x, cell.value, right);
      return VData();
    } else if (const VData* right = in_place<b>((*x.fused)[1], table)) {
      update_in_place<f>(x, cell.value, *right);
      return VData();
    }
  }
  return assigning<run_binary<f, Kind::Read, b>>(s, table, info);
}

template <BuiltinFunction f>
RStatement::Runner update_runner(Kind b) {
  switch (b) {
    case Kind::Read: return run_update<f, Kind::Read>;
    case Kind::Constant: return run_update<f, Kind::Constant>;
    case Kind::Element: return run_update<f, Kind::Element>;
    case Kind::Assumed: return run_update<f, Kind::Assumed>;
    case Kind::Reference:
    case Kind::Run: break;
  }
  return run_update<f, Kind::Run>;
}

// The in-place runner of `x = f(x y)`, or null for any other statement.
RStatement::Runner update_runner(const RStatement& s) {
  const auto* x = s.statement->get<E::BuiltinFunctionCall>();
  if (!x || !x->fused || !x->binary || x->args.size() != 2 || !builtins::is_two_operand(x->builtin))
    return nullptr;
  const auto& [slot, derefs] = *s.output_to;
  const Arg& left = (*x->fused)[0];
  if (derefs != 0 || left.kind != Kind::Read || left.slot != slot || !x->args[1].pure())
    return nullptr;
  const Kind b = (*x->fused)[1].kind;
  switch (x->builtin) {
#define X(id, takes, result, int_op, float_op) \
  case BuiltinFunction::id: return update_runner<BuiltinFunction::id>(b);
    VELK_TWO_OPERAND_BUILTINS(X)
#undef X
    default: return nullptr;
  }
}

}  // namespace

namespace {

// `t.i` on a variable holding a tuple: a copy of the element as it stands.
VData run_index_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::IndexFixed>(op);
  VariableCell& cell = cell_of(table, static_cast<uint32_t>(plain_read(x.statement)->slot));
  if (readable_in_place(cell)) {
    if (const auto* t = cell.value.as<VDataEnum::Tuple>(); t && x.index < t->elements.size())
      return t->elements[x.index];
  }
  return run_index(op, table, info);
}

}  // namespace

const E::Runners* index_runners(const E::IndexFixed& x) {
  if (base::fast::kShortcutRunners && plain_read(x.statement))
    return runners_of<run_index_of_read>();
  return runners_of<run_index>();
}

RStatement::Runner assigning_shortcut(const RStatement& s) {
  if (base::fast::kAppendInPlace && is_append_to_itself(s)) return run_append;
  if (base::fast::kAppendInPlace) {
    if (RStatement::Runner update = update_runner(s)) return update;
  }
  if (s.statement->runners() == runners_of<run_get_of_read>() && s.output_to->second == 0)
    return run_assign_get_of_read;
  return nullptr;
}

namespace {

// The kinds of operand that the fused runners are made for.
constexpr Kind kOperandKinds[] = {Kind::Run, Kind::Read, Kind::Constant, Kind::Element,
                                  Kind::Assumed};

const char* operand_name(Kind k) {
  switch (k) {
    case Kind::Run: return "run";
    case Kind::Read: return "read";
    case Kind::Constant: return "constant";
    case Kind::Element: return "element";
    case Kind::Assumed: return "assumed";
    case Kind::Reference: return "reference";
  }
  return "?";
}

// `add(read, constant)`: the built-in and its two operands.
std::string call_shape(BuiltinFunction f, Kind a, Kind b) {
  return std::string(builtins::name(f)) + "(" + operand_name(a) + ", " + operand_name(b) + ")";
}

template <BuiltinFunction f>
void name_two_operand(RunnerNames& names) {
  for (Kind a : kOperandKinds)
    for (Kind b : kOperandKinds)
      names.sets.emplace_back(binary_runners<f>(a, b), "run_binary " + call_shape(f, a, b));
  for (Kind b : kOperandKinds)
    names.statements.emplace_back(update_runner<f>(b),
                                  "run_update " + call_shape(f, Kind::Read, b));
}

}  // namespace

void name_shortcuts(RunnerNames& names) {
  for (size_t id = 0; id < std::size(kBuiltinRunners); id++) {
    auto f = static_cast<BuiltinFunction>(id);
    names.sets.emplace_back(kBuiltinRunners[id], "run_builtin " + std::string(builtins::name(f)));
  }
#define X(id, takes, result, int_op, float_op) name_two_operand<BuiltinFunction::id>(names);
  VELK_TWO_OPERAND_BUILTINS(X)
#undef X
  names.sets.emplace_back(runners_of<run_get_of_read>(), "run_get_of_read");
  names.sets.emplace_back(runners_of<run_assume1_of_read>(), "run_assume1_of_read");
  names.sets.emplace_back(runners_of<run_assume1_of_element>(), "run_assume1_of_element");
  names.sets.emplace_back(runners_of<run_assume1_of_optional>(), "run_assume1_of_optional");
  names.sets.emplace_back(runners_of<run_run_of_read>(), "run_run_of_read");
  names.sets.emplace_back(runners_of<run_push_to_variable>(), "run_push_to_variable");
  names.sets.emplace_back(runners_of<run_index>(), "run_index");
  names.sets.emplace_back(runners_of<run_index_of_read>(), "run_index_of_read");
  names.statements.emplace_back(run_append, "run_append");
  names.statements.emplace_back(run_assign_get_of_read, "run_assign_get_of_read");
}

}  // namespace script::interpreter
