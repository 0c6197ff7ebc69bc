#include "script/to_runnable/budget.h"

namespace script::to_runnable {

namespace {

// One compile at a time runs on a thread (the compiler never nests), so one
// set of counters per thread serves.
thread_local uint64_t work_done = 0;
thread_local uint64_t first_work = 0;  // outside repeated compiles: each statement once
thread_local uint64_t repeats_open = 0;

// A script whose definitions all stand at the top level with one
// combination each compiles every statement four times: the main body
// twice, and each definition twice within each. Work past that comes from
// definitions compiled again.
constexpr uint64_t kPlainCompiles = 4;

ToRunnableError too_large(const GlobalScriptInfo& info) {
  using E = ToRunnableError::CompileTooLarge;
  E e;
  e.cause = work_done > kPlainCompiles * first_work ? E::Cause::Definitions : E::Cause::Statements;
  e.limit = info.var_count > base::kMaxVariableSlots ? E::Limit::Variables : E::Limit::Work;
  return ToRunnableError{e};
}

}  // namespace

void reset_budget() {
  work_done = 0;
  first_work = 0;
  repeats_open = 0;
}

Error spend(const GlobalScriptInfo& info, uint64_t units) {
  work_done += units;
  if (repeats_open == 0) first_work += units;
  if (work_done <= base::kMaxCompileWork && info.var_count <= base::kMaxVariableSlots)
    return std::nullopt;
  return too_large(info);
}

RepeatedCompile::RepeatedCompile(bool repeated) : repeated_(repeated) {
  if (repeated_) repeats_open++;
}

RepeatedCompile::~RepeatedCompile() {
  if (repeated_) repeats_open--;
}

}  // namespace script::to_runnable
