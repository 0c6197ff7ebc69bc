// The interpreter: walks the runnable tree on a table of shared cells. It
// holds at most one cell lock at a time, and never while a statement runs.
#include <utility>

#include "libs/lib.h"
#include "script/builtins/int_ops.h"
#include "script/code_runnable.h"
#include "script/stack_guard.h"
#include "script/fatal.h"
#include "script/overload.h"
#include "script/utf8.h"

namespace script {

namespace {

using E = RStatementEnum;

// The interpreter holds no cell while a statement runs, so its reads and
// stores never meet a cell this thread holds.
inline VData read(VariableCell& cell) { return read_value(cell); }
inline void store(VariableCell& cell, VData& value) { store_value(cell, value); }

[[gnu::always_inline]] inline VData run_block(const RBlock& block, VariableTable& table, const GSInfo& info) {
  if (block.statements.empty()) return VData();
  const RStatement* s = block.statements.data();
  const RStatement* last = s + block.statements.size() - 1;
  for (; s != last; ++s) s->run(table, info);
  return last->run(table, info);
}

// A function body: the one place where the walk can recurse without bound
// (through function values), so the stack is checked here.
VData run_body(const RBlock& body, VariableTable& table, const GSInfo& info) {
  check_stack();
  return run_block(body, table, info);
}

VData run_call(const E::FunctionCall& x, VariableTable& table, const GSInfo& info) {
  const RFunction& f = *x.function;
  if (x.args.size() < f.inputs.size()) internal_error("call with fewer arguments than parameters");
  // Argument i is stored before argument i + 1 runs.
  for (size_t i = 0; i < f.inputs.size(); i++) {
    VData arg = x.args[i].run(table, info);
    store(*cell_at(table, f.inputs[i]), arg);
  }
  return run_body(f.block, table, info);
}

VData run_lib_call(const E::LibFunctionCall& x, VariableTable& table, const GSInfo& info) {
  std::vector<VData> args;
  args.reserve(x.args.size());
  for (const auto& a : x.args) args.push_back(a.run(table, info));
  if (x.lib >= info->libs.size() || !info->libs[x.lib]) {
    internal_error("library index outside the script's libraries");
  }
  return info->libs[x.lib]->call(x.function, args);
}

// The loop variable's slot while a `for` runs: it holds the loop's own
// cells, one per item, and the caller's cell again on every way out. This
// is the loop's copy of the table without copying it: nothing but the loop
// body uses this table while the loop runs, and whatever the body keeps of
// the table (a thread's copy, a reference to the loop variable) holds the
// cell itself.
class LoopSlot {
 public:
  LoopSlot(VariableTable& table, uint64_t slot)
      : table_(table), slot_(slot), callers_(std::move(table[slot])) {}
  ~LoopSlot() { table_[slot_] = std::move(callers_); }
  LoopSlot(const LoopSlot&) = delete;
  LoopSlot& operator=(const LoopSlot&) = delete;

  // A fresh cell for the next item; the previous one is reused when nothing
  // else holds it, since then nothing can tell the two apart.
  void set(VData item) {
    Cell& cell = table_[slot_];
    if (cell && cell.use_count() == 1) {
      cell->value.swap(item);
    } else {
      cell = make_cell(std::move(item));
    }
  }

 private:
  VariableTable& table_;
  uint64_t slot_;
  Cell callers_;
};

// One pass of a `for` body with `item` in the loop variable; true when the
// body's value matched and ends the loop (its result in `result`).
[[gnu::always_inline]] inline bool for_pass(const E::For& x, LoopSlot& slot, VariableTable& table, const GSInfo& info,
              VData item, VData& result) {
  slot.set(std::move(item));
  VData value = x.body.run(table, info);
  if (value.is_empty_tuple()) return false;  // the usual value of a body: no match
  auto m = VDataEnum::matches(std::move(value));
  if (!m) return false;
  result = std::move(*m);
  return true;
}

VData run_for(const E::For& x, VariableTable& table, const GSInfo& info) {
  VData container = x.container.run(table, info);
  cell_at(table, x.slot);
  LoopSlot slot(table, x.slot);
  VData result;
  if (auto* n = container.as<VDataEnum::Int>()) {
    for (int64_t i = 0, end = n->value; i < end; i++) {
      if (for_pass(x, slot, table, info, VData::integer(i), result)) return result;
    }
  } else if (auto* s = container.as<VDataEnum::String>()) {
    const std::string& text = s->text;
    for (size_t i = 0; i < text.size();) {
      size_t len = char_len(text, i);
      if (for_pass(x, slot, table, info, VData::string(text.substr(i, len)), result)) return result;
      i += len;
    }
  } else if (auto* t = container.as<VDataEnum::Tuple>()) {
    for (const auto& e : t->elements) {
      if (for_pass(x, slot, table, info, e.clone(), result)) return result;
    }
  } else if (auto* l = container.as<VDataEnum::List>()) {
    for (const auto& e : l->elements) {
      if (for_pass(x, slot, table, info, e.clone(), result)) return result;
    }
  } else if (auto* f = container.as<VDataEnum::Function>()) {
    while (true) {
      auto item = VDataEnum::matches(run_body(f->function->block, table, info));
      if (!item) break;
      if (for_pass(x, slot, table, info, std::move(*item), result)) return result;
    }
  }
  // Any other kind yields no items, like the empty tuple of a variable that
  // no assignment has reached: the loop runs no pass.
  return result;
}

VData run_switch(const E::Switch& x, VariableTable& table, const GSInfo& info) {
  VData value = x.switched.run(table, info);
  VType t(value.out_single());
  for (const auto& [case_type, action] : x.cases) {
    if (t.fits_in(case_type, *info).empty()) return action.run(table, info);
  }
  return VData();
}

// Holds a cell's previous content while the match result stands in it, and
// puts it back on every way out of the action: a fatal stop that unwinds a
// script thread through the action must not leave the match result behind.
class SwappedIn {
 public:
  SwappedIn(VariableCell& cell, VData value) : cell_(cell), previous_(std::move(value)) {
    CellLock lock(cell_);
    std::swap(lock.value(), previous_);
  }
  ~SwappedIn() { store(cell_, previous_); }
  SwappedIn(const SwappedIn&) = delete;
  SwappedIn& operator=(const SwappedIn&) = delete;

 private:
  VariableCell& cell_;
  VData previous_;
};

VData run_match(const E::Match& x, VariableTable& table, const GSInfo& info) {
  for (const auto& [condition, action] : x.arms) {
    auto m = VDataEnum::matches(condition.run(table, info));
    if (!m) continue;
    SwappedIn swapped(*cell_at(table, x.slot), std::move(*m));
    return action.run(table, info);
  }
  return VData();
}

[[gnu::always_inline]] inline VData run_if(const E::If& x, VariableTable& table, const GSInfo& info) {
  VData c = x.condition.run(table, info);
  auto* b = c.as<VDataEnum::Bool>();
  if (!b) unassigned_stop("if condition is not a bool");
  if (b->value) return x.then.run(table, info);
  if (x.otherwise) return x.otherwise->run(table, info);
  return VData();
}

VData run_list(const E::List& x, VariableTable& table, const GSInfo& info) {
  VType element;
  std::vector<VData> values;
  values.reserve(x.elements.size());
  for (const auto& e : x.elements) {
    values.push_back(e.run(table, info));
    VSingleType t = values.back().out_single();
    bool known = false;
    for (const auto& alt : element.types) known = known || alt == t;
    if (!known) element.types.push_back(std::move(t));
  }
  return VData::list(std::move(element), std::move(values));
}

}  // namespace

namespace {

// An assignment through `derefs` references, starting at the cell of `slot`.
[[gnu::noinline]] void store_through(VariableTable& table, uint64_t slot, uint64_t derefs,
                                     VData value) {
  Cell cell = cell_at(table, slot);
  for (uint64_t i = 0; i < derefs; i++) {
    Cell next;
    {
      CellLock lock(*cell);
      auto* ref = lock.value().as<VDataEnum::Reference>();
      if (!ref) unassigned_stop("cannot assign through a dereference: the value is no reference");
      next = Cell::share(ref);
    }
    cell = std::move(next);
  }
  store(*cell, value);
}

}  // namespace

namespace {

// A statement with its operation's runner built in, so that each kind of
// operation has call sites of its own.
template <E::Runner op>
VData yielding(const RStatement& s, VariableTable& table, const GSInfo& info) {
  return op(*s.statement, table, info);
}

template <E::Runner op>
VData assigning(const RStatement& s, VariableTable& table, const GSInfo& info) {
  VData value = op(*s.statement, table, info);
  const auto& [slot, derefs] = *s.output_to;
  if (derefs == 0) {
    store(*cell_at(table, slot), value);
  } else {
    store_through(table, slot, derefs, std::move(value));
  }
  return VData();
}

template <E::Runner op>
inline constexpr E::Runners kRunners{op, yielding<op>, assigning<op>};

template <E::Runner op>
constexpr const E::Runners* runners() {
  return &kRunners<op>;
}

}  // namespace

// ---- One runner per kind of operation ----

void slot_outside_table() { internal_error("variable slot outside the table"); }

namespace {

// The operation's payload; its runner was chosen for this kind.
template <typename T>
const T& payload(const E& op) {
  return *op.get<T>();
}

[[gnu::always_inline]] inline VData run_value(const E& op, VariableTable&, const GSInfo&) {
  return payload<E::Value>(op).value.clone();
}

[[gnu::always_inline]] inline VData run_tuple(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::Tuple>(op);
  std::vector<VData> values;
  values.reserve(x.elements.size());
  for (const auto& e : x.elements) values.push_back(e.run(table, info));
  return VData::tuple(std::move(values));
}

[[gnu::always_inline]] inline VData run_list_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_list(payload<E::List>(op), table, info);
}

[[gnu::always_inline]] inline VData run_read(const E& op, VariableTable& table, const GSInfo&) {
  return read(*cell_at(table, payload<E::Variable>(op).slot));
}

[[gnu::always_inline]] inline VData run_reference(const E& op, VariableTable& table, const GSInfo&) {
  return VData::reference(cell_at(table, payload<E::Variable>(op).slot));
}

[[gnu::always_inline]] inline VData run_call_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_call(payload<E::FunctionCall>(op), table, info);
}

// A built-in call goes straight to the built-in's own run function.
template <VData (*run)(const std::vector<RStatement>&, VariableTable&, const GSInfo&)>
[[gnu::always_inline]] inline VData run_builtin(const E& op, VariableTable& table, const GSInfo& info) {
  return run(payload<E::BuiltinFunctionCall>(op).args, table, info);
}

// In id order, from the one list of the built-ins.
constexpr const E::Runners* kBuiltinRunners[] = {
#define X(id, name, group, run, effect) runners<run_builtin<builtins::run>>(),
    VELK_BUILTINS(X)
#undef X
};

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

// The operand's value: where it stands, or a copy in `keep`. A read is
// copied when `copy` says that a later operand could change the variable,
// or when another thread could.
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
[[gnu::always_inline]] inline VData run_binary(const E& op, VariableTable& table, const GSInfo& info) {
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
    case Operand::Read: return runners<run_binary<f, a, Operand::Read>>();
    case Operand::Constant: return runners<run_binary<f, a, Operand::Constant>>();
    case Operand::Other: break;
  }
  return runners<run_binary<f, a, Operand::Other>>();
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

// `v.assume1()` on a variable, the usual way to take an optional result:
// the one-element tuple's element or the value itself, read where it stands;
// anything else goes to the built-in, which stops.
VData run_assume1_of_read(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::BuiltinFunctionCall>(op);
  if (!script_threads_started()) {
    const VData& v = in_place<Operand::Read>(x.args[0], table);
    const auto* tuple = v.as<VDataEnum::Tuple>();
    if (!tuple) return v;
    if (tuple->elements.size() == 1) return tuple->elements.front();
  }
  return builtins::run_assume1(x.args, table, info);
}

// `get(l i)` on a list variable: the index runs first when it cannot change
// the list, which is then read where it stands; anything else goes to the
// built-in (which may run the index again: it only computes).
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

const E::Runners* builtin_runners(const E::BuiltinFunctionCall& x) {
  if (x.builtin == BuiltinFunction::Get && x.args.size() == 2 &&
      operand_kind(x.args[0]) == Operand::Read)
    return runners<run_get_of_read>();
  if (x.builtin == BuiltinFunction::Assume1 && x.args.size() == 1 &&
      operand_kind(x.args[0]) == Operand::Read)
    return runners<run_assume1_of_read>();
  if (!x.binary || !builtins::is_int_binary(x.builtin) || x.args.size() != 2) {
    auto id = static_cast<size_t>(x.builtin);
    if (id >= std::size(kBuiltinRunners)) internal_error("built-in id out of range");
    return kBuiltinRunners[id];
  }
  return binary_runners(x.builtin, operand_kind(x.args[0]), operand_kind(x.args[1]));
}

[[gnu::always_inline]] inline VData run_lib_call_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_lib_call(payload<E::LibFunctionCall>(op), table, info);
}

[[gnu::always_inline]] inline VData run_block_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_block(payload<E::Block>(op).block, table, info);
}

// A block of one statement has that statement's value.
[[gnu::always_inline]] inline VData run_single_block(const E& op, VariableTable& table, const GSInfo& info) {
  return payload<E::Block>(op).block.statements.front().run(table, info);
}

[[gnu::always_inline]] inline VData run_if_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_if(payload<E::If>(op), table, info);
}

[[gnu::always_inline]] inline VData run_loop(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::Loop>(op);
  while (true) {
    VData value = x.body.run(table, info);
    if (value.is_empty_tuple()) continue;
    if (auto m = VDataEnum::matches(std::move(value))) return std::move(*m);
  }
}

[[gnu::always_inline]] inline VData run_for_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_for(payload<E::For>(op), table, info);
}

[[gnu::always_inline]] inline VData run_switch_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_switch(payload<E::Switch>(op), table, info);
}

[[gnu::always_inline]] inline VData run_match_op(const E& op, VariableTable& table, const GSInfo& info) {
  return run_match(payload<E::Match>(op), table, info);
}

[[gnu::always_inline]] inline VData run_index(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::IndexFixed>(op);
  auto element = x.statement.run(table, info).get(x.index);
  if (!element) unassigned_stop("fixed index " + std::to_string(x.index) + " has no element");
  return std::move(*element);
}

[[gnu::always_inline]] inline VData run_enum_variant(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::EnumVariant>(op);
  return VData::enum_variant(x.number, x.inner.run(table, info));
}

}  // namespace


VData RStatementEnum::unfinished(const RStatementEnum&, VariableTable&, const GSInfo&) {
  internal_error("a statement ran before it was compiled");
}

const RStatementEnum::Runners* RStatementEnum::runners_for(const RStatementEnum& op) {
  return op.visit(
      Overload{
          [](const Value&) { return runners<run_value>(); },
          [](const Tuple&) { return runners<run_tuple>(); },
          [](const List&) { return runners<run_list_op>(); },
          [](const Variable& x) { return x.is_ref ? runners<run_reference>() : runners<run_read>(); },
          [](const FunctionCall&) { return runners<run_call_op>(); },
          [](const BuiltinFunctionCall& x) { return builtin_runners(x); },
          [](const LibFunctionCall&) { return runners<run_lib_call_op>(); },
          [](const Block& x) {
            return x.block.statements.size() == 1 ? runners<run_single_block>() : runners<run_block_op>();
          },
          [](const If&) { return runners<run_if_op>(); },
          [](const Loop&) { return runners<run_loop>(); },
          [](const For&) { return runners<run_for_op>(); },
          [](const Switch&) { return runners<run_switch_op>(); },
          [](const Match&) { return runners<run_match_op>(); },
          [](const IndexFixed&) { return runners<run_index>(); },
          [](const EnumVariant&) { return runners<run_enum_variant>(); },
      });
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

RStatement::Runner RStatement::assigning_runner(const RStatement& s) {
  if (is_append_to_itself(s)) return run_append;
  if (s.statement->runners_ == runners<run_get_of_read>() && s.output_to->second == 0)
    return run_assign_get_of_read;
  return s.statement->runners_->assigning;
}

VData RStatement::unfinished(const RStatement&, VariableTable&, const GSInfo&) {
  internal_error("a statement ran before it was compiled");
}

VData RBlock::run(VariableTable& table, const GSInfo& info) const {
  return run_block(*this, table, info);
}

VData RFunction::run(VariableTable& table, const GSInfo& info) const {
  return run_body(block, table, info);
}

VData RScript::run(std::vector<std::string> args) const {
  std::vector<VData> strings;
  strings.reserve(args.size());
  for (auto& a : args) strings.push_back(VData::string(std::move(a)));
  uint64_t n = std::max<uint64_t>(info->var_count, 1);
  VariableTable table;
  table.reserve(n);
  table.push_back(make_cell(VData::list(VType(VSingleType::String{}), std::move(strings))));
  for (uint64_t i = 1; i < n; i++) table.push_back(make_cell());
  return main.block.run(table, info);
}

}  // namespace script
