// Bounds the work of one compile. Every compile of a function body compiles
// the definitions inside it again, with all their combinations, so the work
// and the variable slots multiply with the nesting depth of definitions: a
// short script can ask for more than any machine has. Past these limits the
// compile fails instead, naming the cause.
#pragma once

#include <cstdint>

#include "base/limits.h"
#include "script/global_info.h"
#include "script/to_runnable.h"

namespace script::to_runnable {

using base::kMaxCompileWork;  // base/limits.h
using base::kMaxVariableSlots;

// Starts counting for a new compile on this thread.
void reset_budget();

// Counts `units` of work; the error once the compile is over a limit.
Error spend(const GlobalScriptInfo& info, uint64_t units = 1);

// While one is open, the compile is compiling a function body again: for a
// further combination of its parameters' types, or the final compile after
// the trial ones. The error blames the definitions when such repeated work
// goes past what a script's own statements cost.
class RepeatedCompile {
 public:
  explicit RepeatedCompile(bool repeated);
  ~RepeatedCompile();
  RepeatedCompile(const RepeatedCompile&) = delete;
  RepeatedCompile& operator=(const RepeatedCompile&) = delete;

 private:
  bool repeated_;
};

}  // namespace script::to_runnable
