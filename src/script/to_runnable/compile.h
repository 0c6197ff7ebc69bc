// The compiler's own steps, shared by the files of to_runnable/: the scope,
// functions, blocks, statements and names in types. Only to_runnable()
// (script/to_runnable.h) is for other modules.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "script/code_parsed.h"
#include "script/code_runnable.h"
#include "script/global_info.h"
#include "script/to_runnable.h"
#include "script/val_type.h"

namespace script::to_runnable {

// The compile-time scope: variable names to (slot, current type), function
// names to shared compiled functions. One scope serves a whole compile: a
// block, a loop or a function works in a `Nested` part of it, which takes
// back every entry made or replaced inside it when it ends. The lookups are
// those of a copy of the enclosing scope, at no cost in the scope's size.
//
// It also notes which variables other code than the main body can reach
// (`GlobalScriptInfo::slots_beyond_main`): those that a function body
// names or declares, and those of which a reference is taken.
class LInfo {
 public:
  using Var = std::pair<uint64_t, VType>;  // (slot, current type)

  explicit LInfo(GlobalScriptInfo& info) : info_(info) {}

  // Null when the name is not in scope; valid until the next change.
  const Var* var(const std::string& name) const;
  std::shared_ptr<RFunction> fn(const std::string& name) const;  // null when not in scope

  // Enter an entry, replacing one of the same name.
  void set_var(const std::string& name, Var v);
  void set_fn(const std::string& name, std::shared_ptr<RFunction> f);
  // The type of a variable in scope, keeping its slot.
  void set_type(const std::string& name, VType t);

  // A reference to the variable of `slot` is taken.
  void reference_taken(uint64_t slot) { info_.reach_beyond_main(slot); }

  // While it lives, the compile is inside a function body.
  class InFunction {
   public:
    explicit InFunction(LInfo& scope) : scope_(scope) { ++scope_.function_depth_; }
    ~InFunction() { --scope_.function_depth_; }
    InFunction(const InFunction&) = delete;
    InFunction& operator=(const InFunction&) = delete;

   private:
    LInfo& scope_;
  };

  class Nested {
   public:
    explicit Nested(LInfo& scope);
    ~Nested();
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    LInfo& scope_;
    size_t vars_mark_;
    size_t fns_mark_;
  };

 private:
  std::map<std::string, Var> vars;
  std::map<std::string, std::shared_ptr<RFunction>> fns;
  // What each change replaced, oldest first (nothing: the name was new).
  std::vector<std::pair<std::string, std::optional<Var>>> vars_undo;
  std::vector<std::pair<std::string, std::shared_ptr<RFunction>>> fns_undo;
  GlobalScriptInfo& info_;
  int function_depth_ = 0;
};

// Compiles one function in the scope where it is defined; what it enters
// there is gone when it returns.
Error function(const SFunction& f, GlobalScriptInfo& info, LInfo& scope, RFunction& out);
// The same, where the caller gives up `f`'s body (`owned_body` is
// `&f.block`): its last compile frees each parsed statement once compiled.
Error function_of(const SFunction& f, SBlock* owned_body, GlobalScriptInfo& info, LInfo& scope,
                  RFunction& out);
// Trial-compiles the body once per combination of parameter alternatives,
// last parameter fastest, appending one entry per combination to `map`.
Error get_all_functions(const SFunction& f, GlobalScriptInfo& info, LInfo& scope,
                        std::vector<VSingleType>& combination,
                        std::vector<RFunction::IoEntry>& map);
// Compiles a block; what it declares is gone when it returns.
Error block(const SBlock& b, GlobalScriptInfo& info, LInfo& scope, RBlock& out);
// Resolves the names inside one single type, in place.
Error stype(VSingleType& t, GlobalScriptInfo& info);
Error stype(VType& t, GlobalScriptInfo& info);  // each alternative in order
Error statement(const SStatement& s, GlobalScriptInfo& info, LInfo& scope, RStatement& out);

// Turns enum-variant numbers and custom-type indices inside `t` back into
// their names, for the message of a non-exhaustive `switch!`.
void make_readable(VType& t, const GlobalScriptInfo& info);

// Custom-type names are case-insensitive: a definition registers its name
// lower-cased with the same mapping the type reader applies.
std::string custom_type_key(const std::string& name);

}  // namespace script::to_runnable
