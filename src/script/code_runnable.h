// The runnable tree: names resolved to slots, built-ins and library
// functions; every statement knows its static output type and the runner
// that runs it. Built in code_runnable/tree.cpp; the interpreter, which runs
// it, is code_runnable/interpreter.cpp with its shortcuts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/optional_box.h"
#include "script/builtins/builtins.h"
#include "script/code_runnable/kinds.h"
#include "script/global_info.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script {

struct RStatement;
struct RStatementEnum;

// True when T is one of the variant's alternatives.
template <typename T, typename V>
inline constexpr bool is_alternative_v = false;
template <typename T, typename... A>
inline constexpr bool is_alternative_v<T, std::variant<A...>> = (std::is_same_v<T, A> || ...);

struct RFunction;

struct RBlock {
  std::vector<RStatement> statements;

  VType out() const;
  VData run(VariableTable& table, const GSInfo& info) const;
};

// Built by `RStatementEnum::to`, which computes the operation's static type
// once; the rules read the stored types of the sub-statements, so asking for
// a type never walks the subtree again. A default statement is a placeholder
// without a type, which the compiler always replaces.
struct RStatement {
  RStatement() = default;

  // (variable slot, dereference count)
  std::optional<std::pair<uint64_t, uint64_t>> output_to;
  Box<RStatementEnum> statement;
  base::OptionalBox<VType> forced_output_type;

  // The statement's static type: the empty tuple for an assignment, else
  // the forced type, else the operation's.
  VType out() const;
  // Makes the statement an assignment of its value to variable slot `slot`,
  // through `derefs` references: sets `output_to`, and the statement runs
  // as an assignment from then on.
  void assign_to(uint64_t slot, uint64_t derefs);

  // A block of one statement, without a target or a forced type, becomes
  // that statement: a block opens no scope when it runs, and its value and
  // its type are its last statement's.
  void unwrap_single_block();

  // The operation, then the assignment.
  VData run(VariableTable& table, const GSInfo& info) const { return runner_(*this, table, info); }
  // Runs a statement (code_runnable/interpreter.cpp): its operation, and its
  // assignment when it has one, each kind of operation with its own runner.
  using Runner = VData (*)(const RStatement&, VariableTable&, const GSInfo&);
  Runner runner() const { return runner_; }
  // True when running it changes nothing that another statement could see:
  // no assignment, and an operation that only reads and computes.
  inline bool pure() const;

 private:
  friend struct RStatementEnum;
  explicit RStatement(Box<RStatementEnum> op);
  // The runner of a statement that the compiler has not built: an internal
  // error.
  static VData unfinished(const RStatement& s, VariableTable& table, const GSInfo& info);
  // The runner of this statement as the assignment `assign_to` made it.
  static Runner assigning_runner(const RStatement& s);

  Runner runner_ = unfinished;
};

struct RStatementEnum {
  struct Value {
    VData value;
  };
  struct Tuple {
    std::vector<RStatement> elements;
  };
  struct List {
    std::vector<RStatement> elements;
  };
  struct Variable {
    uint64_t slot = 0;
    VType type;
    bool is_ref = false;
  };
  struct FunctionCall {
    std::shared_ptr<RFunction> function;  // shared by every call of a named function
    std::vector<RStatement> args;
  };
  // How a runner made for its call's shape has one argument without
  // running it: a variable's value, a constant, the element of a list
  // variable taken apart at once (`assume1(get(l i))`), the element of a
  // variable's one-element tuple (`v.assume1()`), or a variable's cell
  // (`&v`). Otherwise it runs.
  struct FusedArg {
    enum class Kind : uint8_t { Run, Read, Constant, Element, Assumed, Reference };
    Kind kind = Kind::Run;
    Kind index = Kind::Run;   // an Element's index: Read, Constant or Run
    uint32_t slot = 0;        // Read, Assumed, Reference: the variable; Element: the list
    uint32_t index_slot = 0;  // an Element's index when it is a Read
    VData constant;           // Constant: the value; an Element's Constant index
  };
  struct BuiltinFunctionCall {
    BuiltinFunction builtin;
    std::vector<RStatement> args;
    builtins::BinaryOp binary = nullptr;  // its computation on two values, if it has one
    // The first two arguments as fused runners have them (set by `to`).
    base::OptionalBox<std::array<FusedArg, 2>> fused;
  };
  struct LibFunctionCall {
    uint64_t lib = 0;
    uint64_t function = 0;
    std::vector<RStatement> args;
    VType out;
  };
  struct Block {
    RBlock block;
  };
  struct If {
    RStatement condition;
    RStatement then;
    std::optional<RStatement> otherwise;
  };
  struct Loop {
    RStatement body;
  };
  struct For {
    uint64_t slot = 0;
    RStatement container;
    RStatement body;
  };
  struct Switch {
    RStatement switched;
    std::vector<std::pair<VType, RStatement>> cases;
  };
  struct Match {
    uint64_t slot = 0;
    std::vector<std::pair<RStatement, RStatement>> arms;
  };
  struct IndexFixed {
    RStatement statement;
    uint64_t index = 0;
  };
  struct EnumVariant {
    uint64_t number = 0;
    RStatement inner;
  };

  // One alternative per kind, in the order of their list, held in place or
  // apart as the list says (code_runnable/kinds.h); the order is the
  // variant number. Each entry adds ", alternative": the leading `void`
  // stands before the first comma and is dropped.
  template <typename Unused, typename... Held>
  using VariantOf = std::variant<Held...>;
#define VELK_KIND(kind, held, how, runner) , VELK_RUNNABLE_HELD_##held(kind)
  using Variant = VariantOf<void VELK_RUNNABLE_KINDS(VELK_KIND)>;
#undef VELK_KIND
  Variant v;

  RStatementEnum() = default;  // a placeholder, never run
  // An operation of any kind, held in place or apart as its kind is.
  template <typename T>
  explicit RStatementEnum(T op) : v(hold(std::move(op))) {}

  // Calls `f` with the operation, whichever kind it is and wherever it is held.
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return std::visit(
        [&f](const auto& held) -> decltype(auto) {
          if constexpr (is_box_v<std::decay_t<decltype(held)>>) {
            return f(*held);
          } else {
            return f(held);
          }
        },
        v);
  }

  // The operation when it is of kind T, else null.
  template <typename T>
  const T* get() const {
    if constexpr (held_apart<T>()) {
      const auto* apart = std::get_if<Box<T>>(&v);
      return apart ? &**apart : nullptr;
    } else {
      return std::get_if<T>(&v);
    }
  }

  // Wraps into a statement without target or forced type, storing the
  // operation's static type and choosing how the operation runs.
  RStatement to(const GlobalScriptInfo& info) &&;
  // The operation's static type, from the sub-statements' stored types.
  VType out(const GlobalScriptInfo& info) const;
  VData run(VariableTable& table, const GSInfo& info) const {
    return runners_->op(*this, table, info);
  }

  // Runs one kind of operation (code_runnable/interpreter.cpp); chosen once
  // per operation, so a run needs no dispatch on its kind.
  using Runner = VData (*)(const RStatementEnum&, VariableTable&, const GSInfo&);

  // How the operation's value can be had without running it (set by `to`).
  enum class Leaf : uint8_t { None, Read, Constant };
  Leaf leaf() const { return leaf_; }
  // True when the operation only reads variables and computes, so that it
  // changes nothing another operation could see (set by `to`).
  bool pure() const { return pure_; }

  // How one kind of operation runs: alone, and within a statement that
  // yields its value or assigns it.
  // A comparison also comes with `test`, which gives its value as a bool
  // (for the condition of an `if`); null for every other operation.
  using Test = bool (*)(const RStatementEnum&, VariableTable&, const GSInfo&);
  struct Runners {
    Runner op;
    RStatement::Runner yielding;
    RStatement::Runner assigning;
    Test test;
  };
  // How this operation runs (set by `to`).
  const Runners* runners() const { return runners_; }

 private:
  friend struct RStatement;
  template <typename T>
  static constexpr bool held_apart() {
    return is_alternative_v<Box<T>, Variant>;
  }
  template <typename T>
  static Variant hold(T op) {
    if constexpr (held_apart<T>()) {
      return Box<T>(std::move(op));
    } else {
      return op;
    }
  }
  static const Runners* runners_for(const RStatementEnum& op);
  // A tuple or list of constants becomes the constant it builds.
  void fold();
  // The runner of an operation that `to` has not finished: an internal error.
  static VData unfinished(const RStatementEnum& op, VariableTable& table, const GSInfo& info);
  void classify();

  static constexpr Runners kUnfinished{unfinished, RStatement::unfinished, RStatement::unfinished,
                                       nullptr};
  const Runners* runners_ = &kUnfinished;  // static, one per kind of operation
  // The operation's static type: many operations have the same one.
  std::shared_ptr<const VType> out_;
  Leaf leaf_ = Leaf::None;
  bool pure_ = false;
};

inline bool RStatement::pure() const { return !output_to && statement->pure(); }

struct RFunction : FunctionBody {
  RBlock block;

  // Block evaluation of the body; the arguments are already in their cells.
  VData run(VariableTable& table, const GSInfo& info) const override;
};

// The value of `s` where it stands, without a copy, when that is safe: a
// constant, or a plain read of a variable that no other thread can reach
// now, where `unchanged_until_used` says nothing runs before the caller is
// done with the value. Otherwise `s` runs and its value is kept in `keep`.
inline const VData& value_of(const RStatement& s, VariableTable& table, const GSInfo& info,
                             VData& keep, bool unchanged_until_used) {
  if (!s.output_to) {
    switch (s.statement->leaf()) {
      case RStatementEnum::Leaf::Constant: return s.statement->get<RStatementEnum::Value>()->value;
      case RStatementEnum::Leaf::Read: {
        VariableCell& cell = *cell_at(table, s.statement->get<RStatementEnum::Variable>()->slot);
        if (unchanged_until_used && readable_in_place(cell)) return cell.value;
        break;
      }
      case RStatementEnum::Leaf::None: break;
    }
  }
  keep = s.run(table, info);
  return keep;
}

// A list of these values, its element type the union of their run-time
// types in order of first appearance (what a list statement builds).
VData list_of_values(std::vector<VData> values);

struct RScript {
  RFunction main;
  GSInfo info;

  VData run(std::vector<std::string> args) const;
};

}  // namespace script
