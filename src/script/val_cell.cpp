#include <functional>
#include <thread>

#include "script/fatal.h"
#include "script/val_cell.h"
#include "script/val_data.h"

namespace script {
namespace {

constexpr size_t kShortPath = 16;

void lock_cell(VariableCell& cell) {
  if (CellLock::held_by_this_thread(cell)) internal_error("a variable cell was locked twice");
  cell.mutex.lock();
  cell.holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void unlock_cell(VariableCell& cell) {
  cell.holder.store(std::thread::id(), std::memory_order_relaxed);
  cell.mutex.unlock();
}

thread_local int nesting = 0;

}  // namespace

// ---- CellLock, CellLockPair ----

CellLock::CellLock(VariableCell& cell) : cell_(cell) { lock_cell(cell_); }
CellLock::~CellLock() { unlock_cell(cell_); }

bool CellLock::held_by_this_thread(const VariableCell& cell) {
  return cell.holder.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

CellLockPair::CellLockPair(VariableCell& a, VariableCell& b) {
  if (&a == &b) {
    first_.emplace(a);
    return;
  }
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
  bool held = CellLock::held_by_this_thread(cell);
  if (!held) lock_cell(cell);
  entries_.push_back(Entry{&cell, !held});
  if (!index_.empty()) {
    index_.insert(&cell);
  } else if (entries_.size() > kShortPath) {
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
  if (e.locked) unlock_cell(*e.cell);
}

// ---- NestingGuard ----

NestingGuard::NestingGuard() {
  if (++nesting > kMaxNesting) {
    --nesting;
    fatal_stop("value nested too deeply");
  }
}

NestingGuard::~NestingGuard() { --nesting; }

int NestingGuard::remaining() { return kMaxNesting - nesting; }

}  // namespace script
