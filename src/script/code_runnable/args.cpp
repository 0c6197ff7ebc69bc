// The argument view that the built-ins run their arguments through.
#include "script/builtins/args.h"

#include "script/code_runnable.h"

namespace script::builtins {

// Nothing is kept between calls: each one runs the argument's statement again, with its side
// effects.
VData Args::run(size_t i) const { return statements_[i].run(table_, info_); }

bool Args::pure(size_t i) const { return statements_[i].pure(); }

VType Args::static_type(size_t i) const { return statements_[i].out(); }

const VData& Args::value_of(size_t i, VData& keep, bool unchanged_until_used) const {
  return script::value_of(statements_[i], table_, info_, keep, unchanged_until_used);
}

// Finds the cell without running the argument. Only a variable taken as a reference has one; an
// assignment gives null even when its right side is such a variable.
const Cell* Args::referenced_cell(size_t i) const {
  const RStatement& s = statements_[i];
  if (s.output_to) return nullptr;
  const auto* var = s.statement->get<RStatementEnum::Variable>();
  if (!var || !var->is_ref) return nullptr;
  return &cell_at(table_, var->slot);
}

}  // namespace script::builtins
