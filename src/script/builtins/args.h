// The argument statements of a built-in call, as the built-in sees them: it
// runs each when and as often as its own rules say, and may take a value
// where it stands. The runnable tree gives them (code_runnable/args.cpp),
// so the built-ins need nothing of the tree itself.
#pragma once

#include <cstddef>

#include "script/val_data.h"

namespace script {
struct RStatement;
}

namespace script::builtins {

class Args {
 public:
  Args(const RStatement* statements, size_t count, VariableTable& table, const GSInfo& info)
      : statements_(statements), count_(count), table_(table), info_(info) {}

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Runs argument `i`.
  VData run(size_t i) const;
  // True when running argument `i` changes nothing another statement could
  // see: it only reads and computes.
  bool pure(size_t i) const;
  // Argument `i`'s value where it stands, without a copy, when that is safe
  // (a constant, or a variable no other thread can reach where
  // `unchanged_until_used` says nothing runs before the caller is done with
  // the value); otherwise it runs into `keep`.
  const VData& value_of(size_t i, VData& keep, bool unchanged_until_used) const;
  // Argument `i`'s static type.
  VType static_type(size_t i) const;
  // The cell of the variable that argument `i` references, when it is
  // written `&name`; null for any other argument.
  const Cell* referenced_cell(size_t i) const;

  // The table and the tables of the run the call is part of.
  VariableTable& table() const { return table_; }
  const GSInfo& info() const { return info_; }

 private:
  const RStatement* statements_;
  size_t count_;
  VariableTable& table_;
  const GSInfo& info_;
};

}  // namespace script::builtins
