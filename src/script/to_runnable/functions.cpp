// The frame of the compile: the entry, functions with their trial compiles
// per combination of parameter alternatives, blocks, and names in types.
#include <utf8proc.h>

#include <algorithm>
#include <cstddef>

#include "base/fatal.h"
#include "script/to_runnable/budget.h"
#include "script/to_runnable/compile.h"

namespace script::to_runnable {

std::string custom_type_key(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(name.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {  // not UTF-8: keep the byte as it is
      out += static_cast<char>(*p);
      p++;
      left--;
      continue;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

Error stype(VType& t, GlobalScriptInfo& info) {
  for (auto& alt : t.types) {
    if (auto e = stype(alt, info)) return e;
  }
  return std::nullopt;
}

Error stype(VSingleType& t, GlobalScriptInfo& info) {
  if (auto* x = t.as<VSingleType::Tuple>()) {
    for (auto& p : x->positions) {
      if (auto e = stype(p, info)) return e;
    }
  } else if (auto* x = t.as<VSingleType::List>()) {
    return stype(x->element, info);
  } else if (auto* x = t.as<VSingleType::Thread>()) {
    return stype(x->result, info);
  } else if (auto* x = t.as<VSingleType::Function>()) {
    for (auto& sig : x->signatures) {
      for (auto& a : sig.args) {
        if (auto e = stype(a, info)) return e;
      }
      if (auto e = stype(sig.out, info)) return e;
    }
  } else if (auto* x = t.as<VSingleType::Reference>()) {
    return stype(*x->inner, info);
  } else if (auto* x = t.as<VSingleType::EnumVariant>()) {
    return stype(x->inner, info);
  } else if (auto* x = t.as<VSingleType::EnumVariantS>()) {
    auto [it, fresh] = info.enum_variants.try_emplace(x->name, info.enum_variants.size());
    (void)fresh;
    uint64_t number = it->second;
    VType inner = std::move(x->inner);
    if (auto e = stype(inner, info)) return e;
    t = VSingleType::EnumVariant{number, std::move(inner)};
  } else if (auto* x = t.as<VSingleType::CustomTypeS>()) {
    auto it = info.custom_type_names.find(custom_type_key(x->name));
    if (it == info.custom_type_names.end()) {
      return ToRunnableError{ToRunnableError::UnknownTypeName{x->name}};
    }
    t = VSingleType::CustomType{it->second};
  }
  return std::nullopt;
}

namespace {

// How a block's compile keeps what it builds.
enum class Keeping {
  All,       // the block runs
  LastOnly,  // only the block's type is asked for: its last statement's
};

// Compiles the statements of `statements`, or moves each out of `owned`
// and frees it once it is compiled (exactly one of the two is given).
Error block_of(const SBlock* statements, SBlock* owned, GlobalScriptInfo& info, LInfo& scope,
               RBlock& out, Keeping keeping) {
  if (auto e = spend(info)) return e;
  LInfo::Nested inner(scope);
  const SBlock& b = statements ? *statements : *owned;
  out.statements.clear();
  out.statements.reserve(keeping == Keeping::All ? b.statements.size() : 1);
  for (size_t i = 0; i < b.statements.size(); i++) {
    std::optional<SStatement> taken;
    if (owned) taken.emplace(std::move(owned->statements[i]));
    RStatement r;
    if (auto e = statement(taken ? *taken : b.statements[i], info, scope, r)) return e;
    if (keeping == Keeping::LastOnly) out.statements.clear();
    out.statements.push_back(std::move(r));
  }
  return std::nullopt;
}

}  // namespace

Error block(const SBlock& b, GlobalScriptInfo& info, LInfo& scope, RBlock& out) {
  return block_of(&b, nullptr, info, scope, out, Keeping::All);
}

namespace {

// The trial compile of one complete combination (its entry in the map).
Error trial_compile(const SFunction& f, GlobalScriptInfo& info, LInfo& scope,
                    const std::vector<VSingleType>& combination,
                    std::vector<RFunction::IoEntry>& map) {
  RepeatedCompile repeated(!map.empty());
  // The entry copies one type per parameter.
  if (auto e = spend(info, std::max<size_t>(f.inputs.size(), 1))) return e;
  for (size_t i = 0; i < f.inputs.size(); i++) {
    VSingleType t = combination[i];
    if (auto e = stype(t, info)) return e;
    scope.set_type(f.inputs[i].first, VType(std::move(t)));
  }
  // A trial compile is asked only for the body's type.
  RBlock trial;
  if (auto e = block_of(&f.block, nullptr, info, scope, trial, Keeping::LastOnly)) return e;
  map.push_back({combination, trial.out()});
  return std::nullopt;
}

}  // namespace

// Depth first over the parameters' alternatives, with an explicit stack so
// that a long parameter list cannot exhaust the native one. Each alternative
// is resolved when it joins the combination, as the trial compiles between
// the resolutions number new enum variants in that order.
Error get_all_functions(const SFunction& f, GlobalScriptInfo& info, LInfo& scope,
                        std::vector<VSingleType>& combination,
                        std::vector<RFunction::IoEntry>& map) {
  const size_t n = f.inputs.size();
  if (combination.size() >= n) return trial_compile(f, info, scope, combination, map);
  const size_t base = combination.size();
  auto unwind = [&] {
    combination.erase(combination.begin() + static_cast<ptrdiff_t>(base), combination.end());
  };
  std::vector<size_t> next{0};  // per open parameter: its next alternative
  while (!next.empty()) {
    const auto& alternatives = f.inputs[combination.size()].second.types;
    if (next.back() == alternatives.size()) {
      next.pop_back();
      if (!next.empty()) combination.pop_back();
      continue;
    }
    VSingleType t = alternatives[next.back()++];
    if (auto e = stype(t, info)) {
      unwind();
      return e;
    }
    combination.push_back(std::move(t));
    if (combination.size() < n) {
      next.push_back(0);
      continue;
    }
    Error e = trial_compile(f, info, scope, combination, map);
    combination.pop_back();
    if (e) {
      unwind();
      return e;
    }
  }
  return std::nullopt;
}

Error function(const SFunction& f, GlobalScriptInfo& info, LInfo& scope, RFunction& out) {
  return function_of(f, nullptr, info, scope, out);
}

Error function_of(const SFunction& f, SBlock* owned_body, GlobalScriptInfo& info, LInfo& scope,
                  RFunction& out) {
  LInfo::Nested inner(scope);
  out = RFunction{};
  for (const auto& [name, declared] : f.inputs) {
    VType t = declared;
    if (auto e = stype(t, info)) return e;
    uint64_t slot = info.new_slot();
    scope.set_var(name, {slot, t});
    out.inputs.push_back(slot);
    out.input_types.push_back(std::move(t));
  }
  std::vector<VSingleType> combination;
  if (auto e = get_all_functions(f, info, scope, combination, out.input_output_map)) return e;
  for (size_t i = 0; i < f.inputs.size(); i++)
    scope.set_type(f.inputs[i].first, out.input_types[i]);
  RepeatedCompile repeated(!out.input_output_map.empty());
  if (owned_body) return block_of(nullptr, owned_body, info, scope, out.block, Keeping::All);
  return block(f.block, info, scope, out.block);
}

Compiled to_runnable(SFunction main, GlobalScriptInfo info) {
  auto fail = [&](ToRunnableError e) {
    return Compiled(std::pair<ToRunnableError, GSInfo>{
        std::move(e), std::make_shared<const GlobalScriptInfo>(std::move(info))});
  };
  if (main.inputs.size() != 1 || main.inputs[0].first != "args") {
    return fail(ToRunnableError{ToRunnableError::MainFunctionWrongInput{}});
  }
  if (!(main.inputs[0].second == VType(VSingleType::List{VType(VSingleType::String{})}))) {
    base::internal_error("main input args is not a list of strings");
  }
  RFunction compiled;
  reset_budget();
  LInfo scope(info);
  // The last compile of the body frees each parsed statement once it is
  // compiled: a long script then never holds both whole trees at once.
  if (auto e = function_of(main, &main.block, info, scope, compiled)) return fail(std::move(*e));
  if (compiled.inputs.size() != 1) {
    return fail(ToRunnableError{ToRunnableError::MainFunctionWrongInput{}});
  }
  RScript script{std::move(compiled), std::make_shared<const GlobalScriptInfo>(std::move(info))};
  return Compiled(std::move(script));
}

}  // namespace script::to_runnable
