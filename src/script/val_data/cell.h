// Internal to the value module: the chain of cells that one operation on a
// value has entered while it looks through references.
#pragma once

#include <unordered_set>
#include <vector>

#include "base/limits.h"
#include "script/val_data.h"

namespace script {

// Locks cells outermost first and releases them in the opposite order. A
// cell that this thread already holds (an outer operation locked it) is
// entered without locking; a cell already on this path is a loop and is
// refused, so callers stop following instead of deadlocking.
class CellPath {
 public:
  CellPath() = default;
  CellPath(const CellPath&) = delete;
  CellPath& operator=(const CellPath&) = delete;
  ~CellPath();

  // False (and nothing entered) when `cell` is already on this path.
  bool enter(VariableCell& cell);
  void leave();

 private:
  struct Entry {
    VariableCell* cell;
    bool entered;  // this path took the cell (it was not held already)
    bool locked;   // and locked it
  };
  bool contains(const VariableCell* cell) const;

  std::vector<Entry> entries_;
  // Mirrors `entries_` once the path is long (a chain of a million
  // references), so the loop test stays O(1).
  std::unordered_set<const VariableCell*> index_;
};

// Bounds the recursion of the value operations that build recursive results
// (the single type of a value): past the bound the run stops with "value
// nested too deeply" well before the stack could overflow.
class ValueNestingGuard {
 public:
  ValueNestingGuard();
  ~ValueNestingGuard();
  ValueNestingGuard(const ValueNestingGuard&) = delete;
  ValueNestingGuard& operator=(const ValueNestingGuard&) = delete;

  // Levels left before the bound.
  static int remaining();
};

}  // namespace script
