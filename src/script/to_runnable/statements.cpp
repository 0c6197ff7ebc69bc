// Compiling one statement: its kind into an operation, then its annotation
// and its assignment. Every static check of the language happens here.
#include "base/fatal.h"
#include "base/overload.h"
#include "libs/lib.h"
#include "script/to_runnable/budget.h"
#include "script/to_runnable/compile.h"

namespace script::to_runnable {

namespace {

using S = SStatementEnum;
using R = RStatementEnum;
using Err = ToRunnableError;

// The operation being built, or the first error.
using Op = base::Result<R, Err>;

template <typename T>
Op op(T operation) {
  return R(std::move(operation));
}
Op fail(Err::Variant v) { return Err{std::move(v)}; }

VType bool_type() { return VType(VSingleType::Bool{}); }

Error statements(const std::vector<SStatement>& in, GlobalScriptInfo& info, LInfo& scope,
                 std::vector<RStatement>& out) {
  out.reserve(in.size());
  for (const auto& s : in) {
    RStatement r;
    if (auto e = statement(s, info, scope, r)) return e;
    out.push_back(std::move(r));
  }
  return std::nullopt;
}

std::vector<VType> outs(const std::vector<RStatement>& rs, const GlobalScriptInfo&) {
  std::vector<VType> types;
  types.reserve(rs.size());
  for (const auto& r : rs) types.push_back(r.out());
  return types;
}

void warn_shadowing(const std::string& name, const VType& assigned, const VType& original) {
  base::write_stderr("Warn: shadowing variable " + name + " because statement's output type " +
                     assigned.to_string() + " does not fit in the original variable's " +
                     original.to_string() +
                     ". This might become an error in the future, or it might stop shadowing the "
                     "variiable entirely - for stable scripts, avoid this by giving the variable a "
                     "different name.\n");
}

Op call(const S::FunctionCall& x, GlobalScriptInfo& info, LInfo& scope) {
  std::vector<RStatement> args;
  if (auto e = statements(x.args, info, scope, args)) return *e;
  if (auto callee = scope.fn(x.name)) {
    const RFunction& f = *callee;
    if (args.size() != f.inputs.size()) {
      return fail(Err::ArgumentCountMismatch{x.name, f.inputs.size(), args.size()});
    }
    for (size_t i = 0; i < args.size(); i++) {
      VType found = args[i].out();
      auto problem = found.fits_in(f.input_types[i], info);
      if (!problem.empty()) {
        return fail(Err::TypeMismatch{f.input_types[i], std::move(found), VType(std::move(problem))});
      }
    }
    return op(R::FunctionCall{std::move(callee), std::move(args)});
  }
  if (auto builtin = builtins::get(x.name)) {
    std::vector<VType> types = outs(args, info);
    if (!builtins::can_take(*builtin, types, info)) {
      return fail(Err::BuiltinArgumentsRejected{*builtin, x.name, std::move(types)});
    }
    return op(R::BuiltinFunctionCall{*builtin, std::move(args), nullptr, std::nullopt});
  }
  if (auto it = info.lib_fns.find(x.name); it != info.lib_fns.end()) {
    auto [lib, fn] = it->second;
    if (lib >= info.libs.size() || !info.libs[lib] || fn >= info.libs[lib]->functions().size()) {
      base::internal_error("library function registered without its library");
    }
    const libs::LibFunction& f = info.libs[lib]->functions()[fn];
    if (args.size() != f.args.size()) {
      return fail(Err::ArgumentCountMismatch{x.name, f.args.size(), args.size()});
    }
    std::vector<VType> types = outs(args, info);
    for (size_t i = 0; i < types.size(); i++) {
      if (!types[i].fits_in(f.args[i], info).empty()) {
        return fail(Err::LibraryArgumentsRejected{x.name, std::move(types)});
      }
    }
    return op(R::LibFunctionCall{lib, fn, std::move(args), f.out});
  }
  return fail(Err::UndefinedFunction{x.name});
}

Op if_(const S::If& x, GlobalScriptInfo& info, LInfo& scope) {
  R::If r;
  if (auto e = statement(x.condition, info, scope, r.condition)) return *e;
  VType found = r.condition.out();
  auto problem = found.fits_in(bool_type(), info);
  if (!problem.empty()) return fail(Err::TypeMismatch{bool_type(), found, VType(std::move(problem))});
  if (auto e = statement(x.then, info, scope, r.then)) return *e;
  if (x.otherwise) {
    r.otherwise.emplace();
    if (auto e = statement(*x.otherwise, info, scope, *r.otherwise)) return *e;
  }
  return op(std::move(r));
}

Op for_(const S::For& x, GlobalScriptInfo& info, LInfo& scope) {
  LInfo::Nested inner(scope);
  R::For r;
  if (auto e = statement(x.container, info, scope, r.container)) return *e;
  VType item = r.container.out().inner_types(info);
  if (item.types.empty()) return fail(Err::ForContainerNotIterable{});
  r.slot = info.new_slot();
  scope.set_var(*x.var, {r.slot, std::move(item)});
  if (auto e = statement(x.body, info, scope, r.body)) return *e;
  return op(std::move(r));
}

bool may_share(const VType& a, const VType& b, const GlobalScriptInfo& info, int depth,
               uint64_t& steps);

// Whether one value may be of both types. Conservative: false only where the
// kinds tell the two apart. A tuple's positions and the inner value of an
// enum variant or a reference each hold one value, so they are compared too;
// a list may be empty and a function or a thread is compared by kind alone.
// Past `depth` expansions and steps inward the answer is yes, and so it is
// once `steps` pairs have been compared: the positions of a recursive custom
// type would otherwise multiply the pairs at every level.
bool may_share(const VSingleType& a, const VSingleType& b, const GlobalScriptInfo& info,
               int depth, uint64_t& steps) {
  using T = VSingleType;
  if (depth == 0 || steps == 0) return true;
  steps--;
  if (auto* c = a.as<T::CustomType>())
    return may_share(info.custom_type(c->index), VType(b), info, depth - 1, steps);
  if (auto* c = b.as<T::CustomType>())
    return may_share(VType(a), info.custom_type(c->index), info, depth - 1, steps);
  if (a.v.index() != b.v.index()) return false;
  if (auto* x = a.as<T::Tuple>()) {
    const auto& y = b.as<T::Tuple>()->positions;
    if (x->positions.size() != y.size()) return false;
    for (size_t i = 0; i < y.size(); i++)
      if (!may_share(x->positions[i], y[i], info, depth - 1, steps)) return false;
    return true;
  }
  if (auto* x = a.as<T::EnumVariant>()) {
    const auto* y = b.as<T::EnumVariant>();
    return x->number == y->number && may_share(x->inner, y->inner, info, depth - 1, steps);
  }
  if (auto* x = a.as<T::Reference>()) {
    return may_share(*x->inner, *b.as<T::Reference>()->inner, info, depth - 1, steps);
  }
  return true;
}

bool may_share(const VType& a, const VType& b, const GlobalScriptInfo& info, int depth,
               uint64_t& steps) {
  for (const auto& x : a.types)
    for (const auto& y : b.types)
      if (may_share(x, y, info, depth, steps)) return true;
  return false;
}

// The variable's type inside a switch action: the alternatives of its type
// that a value chosen by the case can have. The run chooses by the value's
// own type, which fits in one alternative of the variable's type; the whole
// case type would let the action store values that the variable's type does
// not hold. `steps` counts the pairs of single types compared.
VType switch_case_view(const VType& switched, const VType& case_type,
                       const GlobalScriptInfo& info, uint64_t& steps) {
  constexpr int kDepth = 64;
  constexpr uint64_t kMaxSteps = uint64_t{1} << 12;
  uint64_t left = kMaxSteps;
  VType view;
  for (const auto& alt : switched.types)
    if (may_share(VType(alt), case_type, info, kDepth, left)) view.types.push_back(alt);
  steps = kMaxSteps - left;
  return view;
}

Op switch_(const S::Switch& x, GlobalScriptInfo& info, LInfo& scope) {
  const LInfo::Var* v = scope.var(*x.var);
  if (!v) return fail(Err::UndefinedVariable{*x.var});
  uint64_t slot = v->first;
  VType switched = v->second;
  // Each alternative meets each case: for the action's view of the
  // variable, the coverage test and the switch's output type.
  if (auto e = spend(info, switched.types.size() * x.cases.size())) return std::move(*e);
  R::Switch r;
  for (const auto& [case_type, action] : x.cases) {
    VType t = case_type;
    if (auto e = stype(t, info)) return *e;
    uint64_t steps = 0;
    VType view = switch_case_view(switched, t, info, steps);
    if (auto e = spend(info, steps)) return std::move(*e);
    scope.set_type(*x.var, std::move(view));
    RStatement a;
    Error e = statement(action, info, scope, a);
    if (e) return *e;
    // Slot too: an action that shadowed the variable declared a slot that
    // holds a value only when that action ran.
    scope.set_var(*x.var, {slot, switched});
    r.cases.emplace_back(std::move(t), std::move(a));
  }
  if (x.force) {
    VType uncovered;
    for (const auto& alt : switched.types) {
      VType one(alt);
      bool covered = false;
      for (const auto& c : r.cases) covered = covered || one.fits_in(c.first, info).empty();
      if (!covered) {
        make_readable(one, info);
        uncovered |= one;
      }
    }
    if (!uncovered.types.empty()) return fail(Err::SwitchNotExhaustive{std::move(uncovered)});
  }
  r.switched = R{R::Variable{slot, switched, false}}.to(info);
  return op(std::move(r));
}

// The success type of a match condition's type, or the error for a tuple
// of two or more positions; `can_fail` tells whether it can fail.
base::Result<VType, Err> match_success(const VType& cond, bool& can_fail) {
  VType success;
  can_fail = false;
  for (const auto& alt : cond.types) {
    if (alt.is<VSingleType::Bool>()) {
      can_fail = true;
      success |= VType(alt);
    } else if (auto* t = alt.as<VSingleType::Tuple>()) {
      if (t->positions.empty()) {
        can_fail = true;
      } else if (t->positions.size() == 1) {
        success |= t->positions[0];
      } else {
        return Err{Err::InvalidMatchCondition{cond}};
      }
    } else if (alt.is<VSingleType::EnumVariant>()) {
      can_fail = true;
    } else {
      success |= VType(alt);
    }
  }
  return success;
}

Op match_(const S::Match& x, GlobalScriptInfo& info, LInfo& scope) {
  const LInfo::Var* v = scope.var(x.var);
  if (!v) return fail(Err::UndefinedVariable{x.var});
  uint64_t slot = v->first;
  VType original = v->second;
  R::Match r{slot, {}};
  for (const auto& [condition, action] : x.arms) {
    RStatement c;
    if (auto e = statement(condition, info, scope, c)) return *e;
    VType cond = c.out();
    bool can_fail = false;
    auto success = match_success(cond, can_fail);
    if (!success.ok()) return std::move(success).error();
    VType& ok = *success;
    if (!can_fail) {
      base::write_stderr("WARN: Irrefutable match condition with return type " + cond.to_string() +
                         "\n");
    }
    if (ok.types.empty()) {
      base::write_stderr(
          "WARN: Match condition with return type " + cond.to_string() +
          " never returns a match and will be ignored entirely. Note: this also skips "
          "type-checking for the action part of this match arm because the success type "
          "is not known.\n");
      continue;
    }
    const LInfo::Var* now = scope.var(x.var);  // a condition may have shadowed it
    if (!now) base::internal_error("matched variable left the scope");
    LInfo::Var before = *now;
    scope.set_type(x.var, std::move(ok));
    RStatement a;
    Error e = statement(action, info, scope, a);
    if (e) return *e;
    // Slot too: the run puts the previous value back into the matched
    // variable's own cell, not into a slot that the action declared.
    scope.set_var(x.var, std::move(before));
    r.arms.emplace_back(std::move(c), std::move(a));
  }
  scope.set_var(x.var, {slot, std::move(original)});
  return op(std::move(r));
}

Op kind(const SStatementEnum& s, GlobalScriptInfo& info, LInfo& scope) {
  return std::visit(
      base::Overload{
          [&](const S::Value& x) { return op(R::Value{x.value.clone()}); },
          [&](const S::Macro& x) {
            return op(R::Value{std::get<Macro::StaticVelk>(x.macro.v).value.clone()});
          },
          [&](const S::Tuple& x) -> Op {
            R::Tuple r;
            if (auto e = statements(x.elements, info, scope, r.elements)) return *e;
            return op(std::move(r));
          },
          [&](const S::List& x) -> Op {
            R::List r;
            if (auto e = statements(x.elements, info, scope, r.elements)) return *e;
            return op(std::move(r));
          },
          [&](const S::Variable& x) -> Op {
            const LInfo::Var* v = scope.var(x.name);
            if (!v) return fail(Err::UndefinedVariable{x.name});
            uint64_t slot = v->first;
            VType t = v->second;
            if (auto e = stype(t, info)) return *e;
            if (x.is_ref) scope.reference_taken(slot);
            return op(R::Variable{slot, std::move(t), x.is_ref});
          },
          [&](const S::FunctionCall& x) { return call(x, info, scope); },
          [&](const S::FunctionDefinition& x) -> Op {
            RFunction f;
            LInfo::InFunction in_function(scope);
            if (auto e = function(x.function, info, scope, f)) return *e;
            if (!x.name) {
              return op(R::Value{VData::function(std::make_shared<const RFunction>(std::move(f)))});
            }
            scope.set_fn(*x.name, std::make_shared<RFunction>(std::move(f)));
            return op(R::Value{VData()});
          },
          [&](const S::Block& x) -> Op {
            R::Block r;
            if (auto e = block(x.block, info, scope, r.block)) return *e;
            return op(std::move(r));
          },
          [&](const S::If& x) { return if_(x, info, scope); },
          [&](const S::Loop& x) -> Op {
            R::Loop r;
            if (auto e = statement(x.body, info, scope, r.body)) return *e;
            return op(std::move(r));
          },
          [&](const S::For& x) { return for_(x, info, scope); },
          [&](const S::Switch& x) { return switch_(x, info, scope); },
          [&](const S::Match& x) { return match_(x, info, scope); },
          [&](const S::IndexFixed& x) -> Op {
            R::IndexFixed r;
            if (auto e = statement(x.statement, info, scope, r.statement)) return *e;
            r.index = x.index;
            VType t = r.statement.out();
            if (!t.get_always(x.index, info)) return fail(Err::FixedIndexUnavailable{x.index, t});
            return op(std::move(r));
          },
          [&](const S::EnumVariant& x) -> Op {
            auto [it, fresh] = info.enum_variants.try_emplace(x.name, info.enum_variants.size());
            (void)fresh;
            R::EnumVariant r;
            r.number = it->second;
            if (auto e = statement(x.inner, info, scope, r.inner)) return *e;
            return op(std::move(r));
          },
          [&](const S::TypeDefinition& x) -> Op {
            // Registered first, so that the type can name itself.
            info.custom_type_names[custom_type_key(x.name)] = info.custom_types.size();
            VType t = x.type;
            if (auto e = stype(t, info)) return *e;
            info.custom_types.push_back(std::move(t));
            return op(R::Value{VData()});
          },
      },
      s.v);
}

// The assignment target of `s` for a statement whose value has type
// `assigned`.
Error target(const std::pair<std::string, uint64_t>& to, const VType& assigned,
             GlobalScriptInfo& info, LInfo& scope, RStatement& out) {
  const auto& [name, derefs] = to;
  const LInfo::Var* v = scope.var(name);
  if (!v) {
    VType reached = assigned;
    for (uint64_t i = 0; i < derefs; i++) {
      auto next = reached.dereference();
      if (!next) return Err{Err::DereferenceTooDeep{assigned, derefs, reached}};
      reached = std::move(*next);
    }
    // A new variable's cell holds no reference to write through.
    if (derefs != 0) return Err{Err::DeclareWithDereference{name}};
    uint64_t slot = info.new_slot();
    scope.set_var(name, {slot, assigned});
    out.assign_to(slot, 0);
    return std::nullopt;
  }
  const auto& [slot, original] = *v;
  VType reached = original;
  for (uint64_t i = 0; i < derefs; i++) {
    auto next = reached.dereference();
    if (!next) return Err{Err::DereferenceTooDeep{original, derefs, reached}};
    reached = std::move(*next);
  }
  if (assigned.fits_in(reached, info).empty()) {
    out.assign_to(slot, derefs);
    return std::nullopt;
  }
  warn_shadowing(name, assigned, original);
  if (derefs != 0) return Err{Err::DeclareWithDereference{name}};
  uint64_t fresh = info.new_slot();
  scope.set_var(name, {fresh, assigned});
  out.assign_to(fresh, 0);
  return std::nullopt;
}

}  // namespace

Error statement(const SStatement& s, GlobalScriptInfo& info, LInfo& scope, RStatement& out) {
  if (auto e = spend(info)) return e;
  Op compiled = kind(*s.statement, info, scope);
  if (!compiled.ok()) return std::move(compiled).error();
  out = std::move(*compiled).to(info);
  if (!s.forced_output_type && !s.output_to) {
    out.unwrap_single_block();
    return std::nullopt;
  }
  VType real = out.out();
  if (s.forced_output_type) {
    VType required = *s.forced_output_type;
    if (auto e = stype(required, info)) return e;
    auto problem = real.fits_in(required, info);
    if (!problem.empty()) {
      return Err{Err::OutputTypeMismatch{std::move(required), std::move(real),
                                         VType(std::move(problem))}};
    }
    out.forced_output_type = required;
    real = std::move(required);
  }
  if (s.output_to) return target(*s.output_to, real, info, scope, out);
  return std::nullopt;
}

}  // namespace script::to_runnable
