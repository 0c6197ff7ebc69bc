#include "script/to_runnable/budget.h"

namespace script::to_runnable {

namespace {

// One compile at a time runs on a thread (the compiler never nests), so one
// counter per thread serves.
thread_local uint64_t work_done = 0;

}  // namespace

void reset_budget() { work_done = 0; }

bool spend(const GlobalScriptInfo& info, uint64_t units) {
  work_done += units;
  return work_done <= kMaxCompileWork && info.var_count <= kMaxVariableSlots;
}

}  // namespace script::to_runnable
