// The compiler: turns the parsed main function into a runnable script,
// giving every variable a slot, numbering enum variants, registering custom
// types, resolving every call and checking every statement's static type.
// Every operation returns its result or the first compile error; none throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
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

// Nothing, or the error that stopped a compile step.
using Error = std::optional<ToRunnableError>;

// The compiled script, or the error with the tables it prints its names from.
using Compiled = base::Result<RScript, std::pair<ToRunnableError, GSInfo>>;

// The entry: compiles the main function (one input, `args`, a list of
// strings). On failure the tables come back so the error can print names.
Compiled to_runnable(SFunction main, GlobalScriptInfo info);

}  // namespace script::to_runnable
