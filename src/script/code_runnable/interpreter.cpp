// The interpreter: walks the runnable tree on a table of shared cells. It
// holds at most one cell lock at a time, and never while a statement runs.
// Each kind of operation runs through a runner of its own, named or chosen
// in the list of kinds (kinds.h) and wrapped for statements (runners.h);
// the shortcuts for the calls most loops are made of are in shortcuts.cpp.
#include <string_view>
#include <utility>

#include "base/fast_paths.h"
#include "base/fatal.h"
#include "base/overload.h"
#include "base/stack_guard.h"
#include "base/step_bound.h"
#include "base/utf8.h"
#include "libs/lib.h"
#include "script/code_runnable.h"
#include "script/code_runnable/runners.h"

namespace script {

namespace interpreter {
namespace {

[[gnu::always_inline]] inline VData run_block(const RBlock& block, VariableTable& table,
                                              const GSInfo& info) {
  if (block.statements.empty()) return VData();
  const RStatement* s = block.statements.data();
  const RStatement* last = s + block.statements.size() - 1;
  for (; s != last; ++s) s->run(table, info);
  return last->run(table, info);
}

[[gnu::always_inline]] inline VData run_block_op(const E& op, VariableTable& table,
                                                 const GSInfo& info);

// A statement that a `for`, `loop` or `if` runs: a block among them runs
// here, without a call of its own.
[[gnu::always_inline]] inline VData run_part(const RStatement& s, VariableTable& table,
                                             const GSInfo& info) {
  if (base::fast::kFoldConstants && s.runner() == &yielding<run_block_op>)
    return run_block(payload<E::Block>(*s.statement).block, table, info);
  return s.run(table, info);
}

// A function body: the one place where the walk can recurse without bound
// (through function values), so the stack is checked here. Each body, like
// each loop pass, is a step of the run.
[[gnu::always_inline]] inline VData run_body(const RBlock& body, VariableTable& table,
                                             const GSInfo& info) {
  base::check_stack();
  base::count_step();
  return run_block(body, table, info);
}

[[gnu::always_inline]] inline VData run_call(const E::FunctionCall& x, VariableTable& table,
                                             const GSInfo& info) {
  const RFunction& f = *x.function;
  if (x.args.size() < f.inputs.size())
    base::internal_error("call with fewer arguments than parameters");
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
    base::internal_error("library index outside the script's libraries");
  }
  return info->libs[x.lib]->call(x.function, args);
}

// The table a `for` runs its body on: a copy of the caller's, whose loop
// variable slot holds a fresh cell for each item. Until the first item it
// holds the caller's cell, as in the caller's table (a function value's
// body runs before the first item). The fast path works on the caller's
// table itself, putting the caller's cell back on every way out: nothing
// but the loop body uses that table while the loop runs, and whatever the
// body keeps of it (a thread's copy, a reference to the loop variable) holds
// the cells themselves.
class LoopTable {
 public:
  LoopTable(VariableTable& table, uint64_t slot) : slot_(slot), callers_(cell_at(table, slot)) {
    if constexpr (base::fast::kLoopCell) {
      table_ = &table;
    } else {
      copy_ = table;
      table_ = &copy_;
    }
  }
  ~LoopTable() {
    if constexpr (base::fast::kLoopCell) (*table_)[slot_] = std::move(callers_);
  }
  LoopTable(const LoopTable&) = delete;
  LoopTable& operator=(const LoopTable&) = delete;

  VariableTable& table() { return *table_; }

  // Puts the next item into a fresh cell. The fast path reuses the previous
  // item's cell when nothing else holds it, since then nothing can tell the
  // two apart; the caller's cell is always held by the caller too.
  void set(VData item) {
    Cell& cell = (*table_)[slot_];
    if (base::fast::kLoopCell && cell.use_count() == 1) {
      cell->value.swap(item);
    } else {
      cell = make_cell(std::move(item), callers_->main_only);
    }
  }

  // The next character of a text as the item: the previous item's text is
  // written over when nothing else holds it or its cell.
  void set_text(std::string_view piece) {
    Cell& cell = (*table_)[slot_];
    if (base::fast::kLoopCell && cell.use_count() == 1 && cell->value.is<VDataEnum::String>() &&
        cell->value.unshared()) {
      cell->value.mut<VDataEnum::String>()->text.assign(piece);
      return;
    }
    set(VData::string(std::string(piece)));
  }

 private:
  VariableTable* table_;
  VariableTable copy_;
  uint64_t slot_;
  Cell callers_;
};

// One pass of a `for` body with the item in the loop variable; true when
// the body's value matched and ends the loop (its result in `result`).
[[gnu::always_inline]] inline bool for_body(const E::For& x, LoopTable& loop, const GSInfo& info,
                                            VData& result) {
  base::count_step();
  VData value = run_part(x.body, loop.table(), info);
  if (value.is_empty_tuple()) return false;  // the usual value of a body: no match
  auto m = VDataEnum::matches(std::move(value));
  if (!m) return false;
  result = std::move(*m);
  return true;
}

[[gnu::always_inline]] inline bool for_pass(const E::For& x, LoopTable& loop, const GSInfo& info,
                                            VData item, VData& result) {
  loop.set(std::move(item));
  return for_body(x, loop, info, result);
}

VData run_for(const E::For& x, VariableTable& table, const GSInfo& info) {
  VData container = x.container.run(table, info);
  LoopTable loop(table, x.slot);
  VData result;
  if (auto* n = container.as<VDataEnum::Int>()) {
    for (int64_t i = 0, end = n->value; i < end; i++) {
      if (for_pass(x, loop, info, VData::integer(i), result)) return result;
    }
  } else if (auto* s = container.as<VDataEnum::String>()) {
    const std::string& text = s->text;
    for (size_t i = 0; i < text.size();) {
      size_t len = base::char_len(text, i);
      loop.set_text(std::string_view(text).substr(i, len));
      if (for_body(x, loop, info, result)) return result;
      i += len;
    }
  } else if (auto* t = container.as<VDataEnum::Tuple>()) {
    for (const auto& e : t->elements) {
      if (for_pass(x, loop, info, e.clone(), result)) return result;
    }
  } else if (auto* l = container.as<VDataEnum::List>()) {
    for (const auto& e : l->elements) {
      if (for_pass(x, loop, info, e.clone(), result)) return result;
    }
  } else if (auto* f = container.as<VDataEnum::Function>()) {
    while (true) {
      auto item = VDataEnum::matches(f->function->run(loop.table(), info));
      if (!item) break;
      if (for_pass(x, loop, info, std::move(*item), result)) return result;
    }
  }
  // Any other kind yields no items, like the empty tuple of a variable that
  // no assignment has reached: the loop runs no pass.
  return result;
}

// The value's run-time single type is worked out only when a case needs it:
// a plain value mostly fits or misses by its kind.
VData run_switch(const E::Switch& x, VariableTable& table, const GSInfo& info) {
  VData value = x.switched.run(table, info);
  std::optional<VType> type;
  for (const auto& [case_type, action] : x.cases) {
    std::optional<bool> fits;
    if constexpr (base::fast::kShortcutRunners) fits = fits_by_kind(value, case_type);
    if (!fits) {
      if (!type) type.emplace(value.out_single());
      fits = type->fits_in(case_type, *info).empty();
    }
    if (*fits) return action.run(table, info);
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

// The condition's bool: a comparison gives it straight away.
[[gnu::always_inline]] inline bool condition_holds(const RStatement& condition,
                                                   VariableTable& table, const GSInfo& info) {
  if (E::Test test = condition.statement->runners()->test; test && !condition.output_to)
    return test(*condition.statement, table, info);
  VData c = condition.run(table, info);
  auto* b = c.as<VDataEnum::Bool>();
  if (!b) base::unassigned_stop("if condition is not a bool");
  return b->value;
}

[[gnu::always_inline]] inline VData run_if(const E::If& x, VariableTable& table,
                                           const GSInfo& info) {
  if (condition_holds(x.condition, table, info)) return run_part(x.then, table, info);
  if (x.otherwise) return run_part(*x.otherwise, table, info);
  return VData();
}

// Unites the run-time type of `v` into a list's element type.
void unite_element_type(VType& element, const VData& v) {
  VSingleType t = v.out_single();
  for (const auto& alt : element.types)
    if (alt == t) return;
  element.types.push_back(std::move(t));
}

// Each element's type is taken as soon as it is evaluated: a later element
// may change what an earlier reference refers to.
VData run_list(const E::List& x, VariableTable& table, const GSInfo& info) {
  VType element;
  std::vector<VData> values;
  values.reserve(x.elements.size());
  for (const auto& e : x.elements) {
    values.push_back(e.run(table, info));
    unite_element_type(element, values.back());
  }
  return VData::list(std::move(element), std::move(values));
}

// ---- The rest of the run functions that the list of kinds names ----

[[gnu::always_inline]] inline VData run_value(const E::Value& x, VariableTable&, const GSInfo&) {
  return x.value.clone();
}

[[gnu::always_inline]] inline VData run_tuple(const E::Tuple& x, VariableTable& table,
                                              const GSInfo& info) {
  std::vector<VData> values;
  values.reserve(x.elements.size());
  for (const auto& e : x.elements) values.push_back(e.run(table, info));
  return VData::tuple(std::move(values));
}

[[gnu::always_inline]] inline VData run_loop(const E::Loop& x, VariableTable& table,
                                             const GSInfo& info) {
  while (true) {
    base::count_step();
    VData value = run_part(x.body, table, info);
    if (value.is_empty_tuple()) continue;
    if (auto m = VDataEnum::matches(std::move(value))) return std::move(*m);
  }
}

[[gnu::always_inline]] inline VData run_enum_variant(const E::EnumVariant& x, VariableTable& table,
                                                     const GSInfo& info) {
  return VData::enum_variant(x.number, x.inner.run(table, info));
}

// ---- The runners that the choosers of Variable and Block pick ----

[[gnu::always_inline]] inline VData run_read(const E& op, VariableTable& table, const GSInfo&) {
  return read(*cell_at(table, payload<E::Variable>(op).slot));
}

[[gnu::always_inline]] inline VData run_reference(const E& op, VariableTable& table,
                                                  const GSInfo&) {
  return VData::reference(cell_at(table, payload<E::Variable>(op).slot));
}

[[gnu::always_inline]] inline VData run_block_op(const E& op, VariableTable& table,
                                                 const GSInfo& info) {
  return run_block(payload<E::Block>(op).block, table, info);
}

// A block of one statement has that statement's value.
[[gnu::always_inline]] inline VData run_single_block(const E& op, VariableTable& table,
                                                     const GSInfo& info) {
  return payload<E::Block>(op).block.statements.front().run(table, info);
}

const E::Runners* variable_runners(const E::Variable& x) {
  return x.is_ref ? runners_of<run_reference>() : runners_of<run_read>();
}

const E::Runners* block_runners(const E::Block& x) {
  return x.block.statements.size() == 1 ? runners_of<run_single_block>()
                                        : runners_of<run_block_op>();
}

}  // namespace

VData run_index(const E& op, VariableTable& table, const GSInfo& info) {
  const auto& x = payload<E::IndexFixed>(op);
  auto element = x.statement.run(table, info).get(x.index);
  if (!element) base::unassigned_stop("fixed index " + std::to_string(x.index) + " has no element");
  return std::move(*element);
}

}  // namespace interpreter

VData list_of_values(std::vector<VData> values) {
  VType element;
  for (const VData& v : values) interpreter::unite_element_type(element, v);
  return VData::list(std::move(element), std::move(values));
}

namespace interpreter {

void store_through(VariableTable& table, uint64_t slot, uint64_t derefs, VData value) {
  Cell cell = cell_at(table, slot);
  for (uint64_t i = 0; i < derefs; i++) {
    Cell next;
    {
      CellLock lock(*cell);
      auto* ref = lock.value().as<VDataEnum::Reference>();
      if (!ref)
        base::unassigned_stop("cannot assign through a dereference: the value is no reference");
      next = Cell::share(ref);
    }
    cell = std::move(next);
  }
  store(*cell, value);
}

}  // namespace interpreter

using namespace interpreter;

VData RStatementEnum::unfinished(const RStatementEnum&, VariableTable&, const GSInfo&) {
  base::internal_error("a statement ran before it was compiled");
}

const RStatementEnum::Runners* RStatementEnum::runners_for(const RStatementEnum& op) {
#define VELK_KIND(kind, held, how, runner) \
  [](const kind& x) { return runners_by<runner>(how{}, x); },
  return op.visit(base::Overload{VELK_RUNNABLE_KINDS(VELK_KIND)});
#undef VELK_KIND
}

namespace interpreter {
namespace {

template <typename T, auto run>
constexpr NamedRunners named(Runs, const char* function) {
  return {kind_runners<T, run>(), function};
}

// A chooser's runners are named with the runners it picks from.
template <typename T, auto choose>
constexpr NamedRunners named(Chooses, const char*) {
  return {nullptr, nullptr};
}

// Data only: code that builds names in this file changes how GCC inlines
// the runners (run_for kept the loop cell's `set` out of line).
constexpr NamedRunners kNamedRunners[] = {
#define VELK_KIND(kind, held, how, runner) named<E::kind, runner>(how{}, #runner),
    VELK_RUNNABLE_KINDS(VELK_KIND)
#undef VELK_KIND
        {runners_of<run_read>(), "run_read"},
    {runners_of<run_reference>(), "run_reference"},
    {runners_of<run_block_op>(), "run_block"},
    {runners_of<run_single_block>(), "run_single_block"},
};

}  // namespace

std::span<const NamedRunners> interpreter_runners() { return kNamedRunners; }

}  // namespace interpreter

RStatement::Runner RStatement::assigning_runner(const RStatement& s) {
  if (RStatement::Runner shortcut = assigning_shortcut(s)) return shortcut;
  return s.statement->runners_->assigning;
}

VData RStatement::unfinished(const RStatement&, VariableTable&, const GSInfo&) {
  base::internal_error("a statement ran before it was compiled");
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
  table.push_back(make_cell(VData::list(VType(VSingleType::String{}), std::move(strings)),
                            info->main_only_slot(0)));
  for (uint64_t i = 1; i < n; i++) table.push_back(make_cell(VData(), info->main_only_slot(i)));
  return main.block.run(table, info);
}

}  // namespace script
