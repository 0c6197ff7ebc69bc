// The parsed statement tree: names as written, types possibly still in their
// by-name forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/optional_box.h"
#include "script/code_macro/macro.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script {

struct SStatement;
struct SStatementEnum;

struct SBlock {
  std::vector<SStatement> statements;
  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
};

struct SFunction {
  std::vector<std::pair<std::string, VType>> inputs;
  SBlock block;
  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
};

// A script holds many statements and few of them assign or carry a type, so
// the two rare fields are held apart and a statement is three pointers.
struct SStatement {
  // (target name, number of dereferences)
  base::OptionalBox<std::pair<std::string, uint64_t>> output_to;
  Box<SStatementEnum> statement;
  base::OptionalBox<VType> forced_output_type;

  static SStatement make(SStatementEnum kind);  // `SStatement::new`
  SStatement force_output_type(VType type) &&;

  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
  std::string to_string(const TypeTables* info = nullptr) const;
};

// Every statement pays for the largest kind, so the parts that would make a
// kind larger than a call (a name and its arguments) are held apart.
struct SStatementEnum {
  struct Value {
    VData value;
  };
  struct Tuple {
    std::vector<SStatement> elements;
  };
  struct List {
    std::vector<SStatement> elements;
  };
  struct Variable {
    std::string name;
    bool is_ref = false;
  };
  struct FunctionCall {
    std::string name;
    std::vector<SStatement> args;
  };
  struct FunctionDefinition {
    base::OptionalBox<std::string> name;
    SFunction function;
  };
  struct Block {
    SBlock block;
  };
  struct If {
    SStatement condition;
    SStatement then;
    base::OptionalBox<SStatement> otherwise;
  };
  struct Loop {
    SStatement body;
  };
  struct For {
    Box<std::string> var;
    SStatement container;
    SStatement body;
  };
  struct Switch {
    Box<std::string> var;
    std::vector<std::pair<VType, SStatement>> cases;
    bool force = false;  // switch!
  };
  struct Match {
    std::string var;
    std::vector<std::pair<SStatement, SStatement>> arms;
  };
  struct IndexFixed {
    SStatement statement;
    uint64_t index = 0;
  };
  struct EnumVariant {
    std::string name;
    SStatement inner;
  };
  struct TypeDefinition {
    std::string name;
    VType type;
  };
  struct Macro {
    script::Macro macro;
  };

  // Declaration order is the tag.
  using Variant = std::variant<Value, Tuple, List, Variable, FunctionCall, FunctionDefinition, Block,
                               If, Loop, For, Switch, Match, IndexFixed, EnumVariant,
                               TypeDefinition, Macro>;
  Variant v;

  SStatement to() &&;  // wraps into a statement without target or forced type
  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
};

}  // namespace script
