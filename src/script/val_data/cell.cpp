// Cell locks, paths of cells, and the bound on nested value operations.
#include "script/val_data/cell.h"

#include <functional>
#include <thread>

#include "base/fatal.h"
#include "script/val_data.h"

namespace script {
namespace {

// A path of up to 16 cells is searched entry by entry; the 17th entry builds `index_`, and
// shrinking back to 16 clears it.
constexpr size_t kShortPath = 16;

thread_local int nesting = 0;

}  // namespace

using detail::held_here;
using detail::lock_cell;
using detail::unlock_cell;

void detail::locked_twice() { base::internal_error("a variable cell was locked twice"); }

void note_script_thread_start() {
  // An unlocked hold ends with a plain store of 0 that wakes nobody, so a new thread waiting on
  // such a cell could sleep forever. The count is per thread and covers the caller's own holds.
  if (detail::unlocked_holds != 0)
    base::internal_error("a script thread started while a cell was held");
  base::detail::live_threads.fetch_add(1, std::memory_order_relaxed);
}

void note_script_thread_end() {
  base::detail::live_threads.fetch_sub(1, std::memory_order_release);
}

void detail::lock_contended(VariableCell& cell) {
  std::atomic<uintptr_t>& word = cell.lock_word;
  for (;;) {
    uintptr_t seen = word.load(std::memory_order_relaxed);
    if (seen == 0) {
      // Taken with the waiting mark: others may still wait, and the
      // release must wake them.
      if (word.compare_exchange_weak(seen, my_token() | VariableCell::kWaiting,
                                     std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    // The mark must be in the word before sleeping, because `unlock_cell` notifies only when it
    // finds it there.
    if (!(seen & VariableCell::kWaiting) &&
        !word.compare_exchange_weak(seen, seen | VariableCell::kWaiting, std::memory_order_relaxed))
      continue;
    // Returns at once if the word has changed since the mark was set, so a release in between is
    // not missed.
    word.wait(seen | VariableCell::kWaiting, std::memory_order_relaxed);
  }
}

VData read_locked(VariableCell& cell) {
  CellLock lock(cell);
  // The copy is made before `lock` is destroyed, so the payload's count rises while the cell is
  // still held.
  return lock.value();
}

void store_locked(VariableCell& cell, VData& value) {
  CellLock lock(cell);
  lock.value().swap(value);
}

// ---- CellLock, CellLockPair ----

CellLockPair::CellLockPair(VariableCell& a, VariableCell& b) {
  if (&a == &b) {
    first_.emplace(a);
    return;
  }
  // `std::less` orders unrelated pointers totally, which a plain `<` does not promise.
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

// False means the cell is already on the path and nothing changed; each true needs one `leave`.
bool CellPath::enter(VariableCell& cell) {
  if (contains(&cell)) return false;
  bool held = held_here(cell);
  // A cell this thread already holds from outside the path is recorded but not locked again, and
  // `leave` then leaves it held.
  bool locked = held ? false : lock_cell(cell);
  entries_.push_back(Entry{&cell, !held, locked});
  if (!index_.empty()) {
    index_.insert(&cell);
  } else if (entries_.size() > kShortPath) {
    for (const Entry& e : entries_) index_.insert(e.cell);
  }
  return true;
}

// Undoes the latest `enter`; the path must not be empty.
void CellPath::leave() {
  Entry e = entries_.back();
  entries_.pop_back();
  if (!index_.empty()) {
    index_.erase(e.cell);
    if (entries_.size() <= kShortPath) index_.clear();
  }
  if (e.entered) unlock_cell(*e.cell, e.locked);
}

// ---- ValueNestingGuard ----

ValueNestingGuard::ValueNestingGuard() {
  // The destructor does not run for an unfinished constructor, so a refused level is uncounted
  // here.
  if (++nesting > base::kMaxValueNesting) {
    --nesting;
    base::fatal_stop("value nested too deeply");
  }
}

ValueNestingGuard::~ValueNestingGuard() { --nesting; }

int ValueNestingGuard::remaining() { return base::kMaxValueNesting - nesting; }

}  // namespace script
