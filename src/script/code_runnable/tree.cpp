// Building the runnable tree: each statement's static output type, the
// folding of constants, and the choice of its runner. The runners
// themselves are the interpreter's (interpreter.cpp, shortcuts.cpp).
#include <algorithm>

#include "base/fast_paths.h"
#include "base/fatal.h"
#include "base/overload.h"
#include "script/code_runnable.h"
#include "script/code_runnable/runners.h"

namespace script {

namespace {

// Reads the types the children stored when they were built, in order; the subtrees are not walked
// again.
std::vector<VType> outs(const std::vector<RStatement>& statements) {
  std::vector<VType> types;
  types.reserve(statements.size());
  for (const auto& s : statements) types.push_back(s.out());
  return types;
}

// Asks, for each alternative of the switched type, which case would take it, and joins the output
// types of those cases. Switching on int/string with a single case for int that yields float gives
// float or the empty tuple, because string finds no case.
VType switch_out(const RStatementEnum::Switch& s, const GlobalScriptInfo& info) {
  VType switched = s.switched.out();
  VType result;
  // A type without alternatives never enters the loop, so it counts as uncovered from the start
  // and the result is the empty tuple.
  bool uncovered = switched.types.empty();
  for (const auto& alt : switched.types) {
    const RStatement* action = nullptr;
    for (const auto& [case_type, case_action] : s.cases) {
      // fits_in returns the alternatives that do not fit, so empty means covered. The first
      // covering case wins; a later case for the same type adds nothing to the result.
      if (VType(alt).fits_in(case_type, info).empty()) {
        action = &case_action;
        break;
      }
    }
    if (action) {
      result |= action->out();
    } else {
      uncovered = true;
    }
  }
  if (uncovered) result |= VType::empty_tuple();
  return result;
}

}  // namespace

namespace {

// The static type to store for a statement: the few common single types
// are shared by every statement that has one.
std::shared_ptr<const VType> stored_type(VType t) {
  using S = VSingleType;
  // Built once, on the first call, and then handed out as shared pointers to const, so no
  // statement can alter a type that others share.
  static const std::shared_ptr<const VType> kCommon[] = {
      std::make_shared<const VType>(VType(S(S::Bool{}))),
      std::make_shared<const VType>(VType(S(S::Int{}))),
      std::make_shared<const VType>(VType(S(S::Float{}))),
      std::make_shared<const VType>(VType(S(S::String{}))),
      std::make_shared<const VType>(VType::empty_tuple()),
      std::make_shared<const VType>(VType()),
  };
  for (const auto& common : kCommon)
    if (*common == t) return common;
  return std::make_shared<const VType>(std::move(t));
}

}  // namespace

// Consumes the node and finishes it in a fixed order. The type is taken first, while v still holds
// the original elements; classify comes before fold, which overwrites leaf_ and pure_; the runners
// are chosen last, from the final form. The RStatement constructor then reads runners_, so it must
// be set by that point.
RStatement RStatementEnum::to(const GlobalScriptInfo& info) && {
  out_ = stored_type(out(info));
  if (auto* b = std::get_if<BuiltinFunctionCall>(&v)) {
    b->binary = builtins::binary_op(b->builtin);
    interpreter::fuse(*b);
  }
  classify();
  fold();
  runners_ = runners_for(*this);
  return RStatement(Box<RStatementEnum>(std::move(*this)));
}

// Turns a tuple or list whose elements are all constants into one constant. Children are built
// before their parent, so folding works from the inside out: in (1, (2, 3)) the inner tuple is
// already a constant when the outer one is looked at. An empty tuple or list folds too.
void RStatementEnum::fold() {
  if (!base::fast::kFoldConstants) return;
  const std::vector<RStatement>* elements = nullptr;
  if (const auto* x = get<Tuple>()) elements = &x->elements;
  if (const auto* x = get<List>()) elements = &x->elements;
  if (!elements) return;
  std::vector<VData> values;
  values.reserve(elements->size());
  for (const RStatement& e : *elements) {
    // An element that assigns must still run, and its own result is the empty tuple rather than
    // the constant, so one such element stops the folding.
    if (e.output_to || e.statement->leaf() != Leaf::Constant) return;
    values.push_back(e.statement->get<Value>()->value);
  }
  // What running it would build, every time: values are never changed in
  // place, so one copy serves every run. The static type stays the
  // statement's own.
  VData folded = get<Tuple>() ? VData::tuple(std::move(values)) : list_of_values(std::move(values));
  // Replacing v destroys the tuple or list that `elements` points into; the pointer must not be
  // used after this.
  v = Value{std::move(folded)};
  leaf_ = Leaf::Constant;
  pure_ = true;
}

// Takes the runner through `statement`, since `op` has already been moved from.
RStatement::RStatement(Box<RStatementEnum> op)
    : statement(std::move(op)), runner_(statement->runners_->yielding) {}

// Replaces a block of one statement by that statement. A block that assigns its result or has a
// forced type is kept, as the replacement would drop both settings; those of the inner statement
// move along with it.
void RStatement::unwrap_single_block() {
  if (!base::fast::kFoldConstants || output_to || forced_output_type) return;
  auto* block = std::get_if<RStatementEnum::Block>(&statement->v);
  if (!block || block->block.statements.size() != 1) return;
  // Moved to a local first: assigning straight to *this would destroy the block that still owns
  // the statement.
  RStatement inner = std::move(block->block.statements.front());
  *this = std::move(inner);
}

void RStatement::assign_to(uint64_t slot, uint64_t derefs) {
  output_to = {slot, derefs};
  // Chosen again after output_to is set, because the runner picked at construction knows nothing
  // of the target.
  runner_ = assigning_runner(*this);
}

// Purity is built from the children: one impure argument or element makes the whole node impure.
// Kinds without a branch here keep the values they came with.
void RStatementEnum::classify() {
  auto all_pure = [](const std::vector<RStatement>& statements) {
    for (const auto& s : statements)
      if (!s.pure()) return false;
    return true;
  };
  if (get<Value>()) {
    leaf_ = Leaf::Constant;
    pure_ = true;
  } else if (const auto* x = get<Variable>()) {
    // A variable used as a reference is pure but no Read leaf, since it yields a reference and not
    // the value.
    if (!x->is_ref) leaf_ = Leaf::Read;
    pure_ = true;
  } else if (const auto* x = get<BuiltinFunctionCall>()) {
    pure_ = builtins::only_computes(x->builtin) && all_pure(x->args);
  } else if (const auto* x = get<Tuple>()) {
    pure_ = all_pure(x->elements);
  } else if (const auto* x = get<List>()) {
    pure_ = all_pure(x->elements);
  } else if (const auto* x = get<IndexFixed>()) {
    pure_ = x->statement.pure();
  } else if (const auto* x = get<EnumVariant>()) {
    pure_ = x->inner.pure();
  }
}

// An assignment yields the empty tuple whatever it computes, so output_to is tested before the
// forced type.
VType RStatement::out() const {
  if (output_to) return VType::empty_tuple();
  if (forced_output_type) return *forced_output_type;
  if (!statement->out_) base::internal_error("the type of a statement the compiler did not build");
  return *statement->out_;
}

// Only the last statement decides; trial compiles rely on this when they keep just that one.
VType RBlock::out() const {
  if (statements.empty()) return VType::empty_tuple();
  return statements.back().out();
}

// Derives the type of this node alone, from types its children already hold. A loop yields the
// matching part of its body's type; a for adds the empty tuple, as the container can run out
// before the body matches.
VType RStatementEnum::out(const GlobalScriptInfo& info) const {
  using E = RStatementEnum;
  return visit(base::Overload{
      [&](const E::Value& x) { return VType(x.value.out_single()); },
      [&](const E::Tuple& x) { return VType(VSingleType::Tuple{outs(x.elements)}); },
      [&](const E::List& x) {
        // Starts without alternatives, so an empty list gets an element type that has none.
        VType element;
        for (const auto& e : x.elements) element |= e.out();
        return VType(VSingleType::List{std::move(element)});
      },
      [&](const E::Variable& x) {
        if (!x.is_ref) return x.type;
        VType t;
        // Wraps each alternative by itself: a reference to an int/string variable is a reference
        // to int or a reference to string.
        for (const auto& alt : x.type.types) t.types.push_back(VSingleType::reference_to(alt));
        return t;
      },
      [&](const E::FunctionCall& x) {
        return call_out_type(x.function->input_output_map, outs(x.args), info);
      },
      [&](const E::BuiltinFunctionCall& x) {
        return builtins::returns(x.builtin, outs(x.args), info);
      },
      [&](const E::LibFunctionCall& x) { return x.out; },
      [&](const E::Block& x) { return x.block.out(); },
      [&](const E::If& x) {
        VType t = x.then.out();
        // Without an else branch, an `if` yielding int has the type int or the empty tuple.
        return t | (x.otherwise ? x.otherwise->out() : VType::empty_tuple());
      },
      [&](const E::Loop& x) { return x.body.out().matches(info).second; },
      [&](const E::For& x) { return VType::empty_tuple() | x.body.out().matches(info).second; },
      [&](const E::Switch& x) { return switch_out(x, info); },
      [&](const E::Match& x) {
        // Starts from the empty tuple because no arm may match.
        VType t = VType::empty_tuple();
        for (const auto& arm : x.arms) t |= arm.second.out();
        return t;
      },
      [&](const E::IndexFixed& x) {
        auto t = x.statement.out().get(x.index, info);
        if (!t) base::internal_error("fixed index without an element type");
        return *t;
      },
      [&](const E::EnumVariant& x) {
        return VType(VSingleType::EnumVariant{x.number, x.inner.out()});
      },
  });
}

}  // namespace script
