/*
 * Gives the current thread exclusive hold of variable cells, singly, in pairs or along a path of
 * cells. Until script threads exist, a hold is only the holder mark and a per-thread count;
 * afterwards it also takes the cell's mutex. The switch between the two has to happen while the
 * calling thread has no unlocked hold.
 */
#include <functional>
#include <thread>

#include "script/fatal.h"
#include "script/val_cell.h"
#include "script/val_data.h"

namespace script {
namespace {

constexpr size_t kShortPath = 16;

// Its address identifies the thread in a cell's holder mark.
thread_local const char holder_token = 0;

// Cells this thread holds without their lock (no script thread had started).
thread_local int unlocked_holds = 0;

bool held_here(const VariableCell& cell) {
  // Relaxed order is enough: only this thread ever stores its own token, so a stale value from
  // another thread can't compare equal.
  return cell.holder.load(std::memory_order_relaxed) == &holder_token;
}

// Takes the cell: its lock once script threads exist. True when it locked.
bool lock_cell(VariableCell& cell) {
  if (held_here(cell)) internal_error("a variable cell was locked twice");
  bool lock = script_threads_started();
  if (lock) {
    cell.mutex.lock();
  } else {
    ++unlocked_holds;
  }
  cell.holder.store(&holder_token, std::memory_order_relaxed);
  return lock;
}

void unlock_cell(VariableCell& cell, bool locked) {
  // Cleared before the unlock, or it could wipe the mark of the next thread to lock the cell.
  cell.holder.store(nullptr, std::memory_order_relaxed);
  if (locked) {
    cell.mutex.unlock();
  } else {
    --unlocked_holds;
  }
}

thread_local int nesting = 0;

}  // namespace

void note_script_thread_start() {
  if (unlocked_holds != 0) internal_error("a script thread started while a cell was held");
  detail::threads_started.store(true, std::memory_order_relaxed);
}

// ---- CellLock, CellLockPair ----

CellLock::CellLock(VariableCell& cell) : cell_(cell), locked_(lock_cell(cell_)) {}
CellLock::~CellLock() { unlock_cell(cell_, locked_); }

bool CellLock::held_by_this_thread(const VariableCell& cell) { return held_here(cell); }

CellLockPair::CellLockPair(VariableCell& a, VariableCell& b) {
  if (&a == &b) {
    first_.emplace(a);
    return;
  }
  // Locking in address order keeps two threads that take the same pair in opposite order from
  // deadlocking.
  bool a_first = std::less<const VariableCell*>()(&a, &b);
  first_.emplace(a_first ? a : b);
  second_.emplace(a_first ? b : a);
}

CellLockPair::~CellLockPair() {
  second_.reset();
  first_.reset();
}

// ---- CellPath ----

CellPath::~CellPath() {
  while (!entries_.empty()) leave();
}

bool CellPath::contains(const VariableCell* cell) const {
  if (!index_.empty()) return index_.count(cell) != 0;
  for (const Entry& e : entries_)
    if (e.cell == cell) return true;
  return false;
}

bool CellPath::enter(VariableCell& cell) {
  if (contains(&cell)) return false;
  bool held = held_here(cell);
  // A cell this thread already holds is not locked again, and leave() then leaves it held for its
  // outer owner.
  bool locked = held ? false : lock_cell(cell);
  entries_.push_back(Entry{&cell, !held, locked});
  if (!index_.empty()) {
    index_.insert(&cell);
  } else if (entries_.size() > kShortPath) {
    // The 17th entry builds the index from the whole path; dropping back to 16 clears it and
    // returns to scanning.
    for (const Entry& e : entries_) index_.insert(e.cell);
  }
  return true;
}

void CellPath::leave() {
  Entry e = entries_.back();
  entries_.pop_back();
  if (!index_.empty()) {
    index_.erase(e.cell);
    if (entries_.size() <= kShortPath) index_.clear();
  }
  if (e.entered) unlock_cell(*e.cell, e.locked);
}

// ---- NestingGuard ----

NestingGuard::NestingGuard() {
  if (++nesting > kMaxNesting) {
    // The destructor doesn't run for a constructor that fails, so the count is taken back here.
    --nesting;
    fatal_stop("value nested too deeply");
  }
}

NestingGuard::~NestingGuard() { --nesting; }

int NestingGuard::remaining() { return kMaxNesting - nesting; }

}  // namespace script
