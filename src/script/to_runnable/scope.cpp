// The compile-time scope with its undo log: a nested part of the scope
// costs what is changed inside it, not what the scope holds.
#include "base/fatal.h"
#include "script/to_runnable/compile.h"

namespace script::to_runnable {

const LInfo::Var* LInfo::var(const std::string& name) const {
  auto it = vars.find(name);
  if (it == vars.end()) return nullptr;
  if (function_depth_ > 0) info_.reach_beyond_main(it->second.first);
  return &it->second;
}

std::shared_ptr<RFunction> LInfo::fn(const std::string& name) const {
  auto it = fns.find(name);
  return it == fns.end() ? nullptr : it->second;
}

void LInfo::set_var(const std::string& name, Var v) {
  if (function_depth_ > 0) info_.reach_beyond_main(v.first);
  auto [it, fresh] = vars.try_emplace(name);
  vars_undo.emplace_back(name, fresh ? std::nullopt : std::optional<Var>(std::move(it->second)));
  it->second = std::move(v);
}

void LInfo::set_fn(const std::string& name, std::shared_ptr<RFunction> f) {
  std::shared_ptr<RFunction>& entry = fns[name];
  fns_undo.emplace_back(name, std::move(entry));
  entry = std::move(f);
}

void LInfo::set_type(const std::string& name, VType t) {
  const Var* v = var(name);
  if (!v) base::internal_error("changing the type of a variable that is not in scope");
  set_var(name, {v->first, std::move(t)});
}

LInfo::Nested::Nested(LInfo& scope)
    : scope_(scope), vars_mark_(scope.vars_undo.size()), fns_mark_(scope.fns_undo.size()) {}

// Newest change first, so that each name ends with what it had before.
LInfo::Nested::~Nested() {
  auto& vars_undo = scope_.vars_undo;
  while (vars_undo.size() > vars_mark_) {
    auto& [name, before] = vars_undo.back();
    if (before) {
      scope_.vars[name] = std::move(*before);
    } else {
      scope_.vars.erase(name);
    }
    vars_undo.pop_back();
  }
  auto& fns_undo = scope_.fns_undo;
  while (fns_undo.size() > fns_mark_) {
    auto& [name, before] = fns_undo.back();
    if (before) {
      scope_.fns[name] = std::move(before);
    } else {
      scope_.fns.erase(name);
    }
    fns_undo.pop_back();
  }
}

}  // namespace script::to_runnable
