// The compiler: turns the parsed main function into a runnable script,
// giving every variable a slot, numbering enum variants, registering custom
// types, resolving every call and checking every statement's static type.
// Every operation returns its result or the first compile error; none throws.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "script/builtins/builtins.h"
#include "script/code_parsed.h"
#include "script/code_runnable.h"
#include "script/global_info.h"
#include "script/val_type.h"

namespace script {

struct ToRunnableError {
  struct MainFunctionWrongInput {};
  struct UndefinedVariable {
    std::string name;
  };
  struct UndefinedFunction {
    std::string name;
  };
  struct UnknownTypeName {
    std::string name;
  };
  struct DeclareWithDereference {
    std::string name;
  };
  struct DereferenceTooDeep {
    VType type;
    uint64_t count = 0;
    VType reached;
  };
  struct ArgumentCountMismatch {
    std::string name;
    uint64_t expected = 0;
    uint64_t given = 0;
  };
  struct TypeMismatch {
    VType expected;
    VType found;
    VType problematic;
  };
  struct SwitchNotExhaustive {
    VType types;  // already in by-name forms
  };
  struct InvalidMatchCondition {
    VType type;
  };
  struct FixedIndexUnavailable {
    uint64_t index = 0;
    VType type;
  };
  struct BuiltinArgumentsRejected {
    BuiltinFunction builtin;
    std::string name;
    std::vector<VType> args;
  };
  struct LibraryArgumentsRejected {
    std::string name;
    std::vector<VType> args;
  };
  struct ForContainerNotIterable {};
  struct OutputTypeMismatch {
    VType required;
    VType real;
    VType problematic;
  };
  // Added after the fifteen above: the compile went past its work limits
  // (to_runnable/budget.h), which deeply nested definitions reach.
  struct CompileTooLarge {
    // The script's statements themselves, or its definitions compiled again.
    enum class Cause { Statements, Definitions };
    enum class Limit { Work, Variables };  // which limit was passed
    Cause cause = Cause::Definitions;
    Limit limit = Limit::Work;
  };

  // Declaration order is the tag.
  using Variant =
      std::variant<MainFunctionWrongInput, UndefinedVariable, UndefinedFunction, UnknownTypeName,
                   DeclareWithDereference, DereferenceTooDeep, ArgumentCountMismatch, TypeMismatch,
                   SwitchNotExhaustive, InvalidMatchCondition, FixedIndexUnavailable,
                   BuiltinArgumentsRejected, LibraryArgumentsRejected, ForContainerNotIterable,
                   OutputTypeMismatch, CompileTooLarge>;
  Variant v;

  // The message; types print with names when `info` is given.
  void fmtgs(std::string& out, const GlobalScriptInfo* info = nullptr) const;
  std::string to_string(const GlobalScriptInfo* info = nullptr) const;
};

}  // namespace script

namespace script::to_runnable {

// The compile-time scope: variable names to (slot, current type), function
// names to shared compiled functions. One scope serves a whole compile: a
// block, a loop or a function works in a `Nested` part of it, which takes
// back every entry made or replaced inside it when it ends. The lookups are
// those of a copy of the enclosing scope, at no cost in the scope's size.
class LInfo {
 public:
  using Var = std::pair<uint64_t, VType>;  // (slot, current type)

  // Null when the name is not in scope; valid until the next change.
  const Var* var(const std::string& name) const;
  std::shared_ptr<RFunction> fn(const std::string& name) const;  // null when not in scope

  // Enter an entry, replacing one of the same name.
  void set_var(const std::string& name, Var v);
  void set_fn(const std::string& name, std::shared_ptr<RFunction> f);
  // The type of a variable in scope, keeping its slot.
  void set_type(const std::string& name, VType t);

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
};

// Empty on success.
using Error = std::optional<ToRunnableError>;

using Compiled = std::variant<RScript, std::pair<ToRunnableError, GSInfo>>;

// The entry: compiles the main function (one input, `args`, a list of
// strings). On failure the tables come back so the error can print names.
Compiled to_runnable(SFunction main, GlobalScriptInfo info);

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
