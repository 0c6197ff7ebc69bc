// Run-time values and variable cells. Script threads: val_data/thread.h.
//
// The language copies a value deeply on every read. Strings, tuples, lists,
// enum-variant payloads and functions are shared between copies and copied
// on write, so a read costs O(1) and a change through one holder is never
// seen through another.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ref_count.h"
#include "script/val_type.h"

namespace script {

struct GlobalScriptInfo;
struct FunctionBody;
class VData;
struct VariableCell;
class VDataThread;

// Shared, read-only handle to a script's tables.
using GSInfo = std::shared_ptr<const GlobalScriptInfo>;

using Cell = base::RefPtr<VariableCell>;
// Position i holds the cell of variable slot i.
using VariableTable = std::vector<Cell>;

[[noreturn]] void slot_outside_table();

// The cell of a variable slot; a slot outside the table is an internal error.
inline const Cell& cell_at(const VariableTable& table, uint64_t slot) {
  if (slot >= table.size()) [[unlikely]]
    slot_outside_table();
  return table[slot];
}

// The kinds of run-time values. Bools, ints and floats live inside the
// value; the other kinds are payloads behind one counted pointer, shared by
// copies and copied on write.
struct VDataEnum {
  // Declaration order is the tag.
  enum class Kind : uint8_t { Bool, Int, Float, String, Tuple, List, Function, Thread, Reference, EnumVariant };

  struct Bool {
    bool value;
  };
  struct Int {
    int64_t value;
  };
  struct Float {
    double value;
  };
  struct String;
  struct Tuple;
  struct List;
  struct Function;
  struct Thread;
  using Reference = VariableCell;  // a reference value shares the cell itself
  struct EnumVariant;

  // Equality of a left and a right operand (the built-in `eq`).
  static bool eq(const VData& left, const VData& right);
  // The run-time match rule; consumes the value.
  static std::optional<VData> matches(VData value);
};

// A run-time value: 16 bytes, a kind and either a number or a payload.
// Copying is O(1); `mut` makes the payload this holder's own before it is
// changed, so a change through one holder is never seen through another.
class VData {
 public:
  using Kind = VDataEnum::Kind;

  VData() noexcept : kind_(Kind::Tuple) { u_.payload = nullptr; }  // the empty tuple
  VData(VDataEnum::Bool b) noexcept : kind_(Kind::Bool) { u_.b = b; }    // NOLINT: implicit
  VData(VDataEnum::Int i) noexcept : kind_(Kind::Int) { u_.i = i; }      // NOLINT: implicit
  VData(VDataEnum::Float f) noexcept : kind_(Kind::Float) { u_.f = f; }  // NOLINT: implicit
  VData(const VData& other) noexcept : kind_(other.kind_), u_(other.u_) {
    if (holds_payload()) u_.payload->retain();
  }
  VData(VData&& other) noexcept : kind_(other.kind_), u_(other.u_) {
    other.kind_ = Kind::Tuple;
    other.u_.payload = nullptr;
  }
  VData& operator=(const VData& other) noexcept {
    VData(other).swap(*this);
    return *this;
  }
  VData& operator=(VData&& other) noexcept {
    VData(std::move(other)).swap(*this);
    return *this;
  }
  // Iterative: arbitrarily deep values never overflow the stack.
  ~VData() {
    if (holds_payload()) drop();
  }
  void swap(VData& other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(u_, other.u_);
  }

  // Constructors for every kind.
  static VData boolean(bool b) { return VDataEnum::Bool{b}; }
  static VData integer(int64_t i) { return VDataEnum::Int{i}; }
  static VData floating(double f) { return VDataEnum::Float{f}; }
  static VData string(std::string s);
  static VData tuple(std::vector<VData> elements);
  // The one-element tuple [element]: the "something" of an optional result.
  static VData some(VData element);
  static VData empty_tuple() { return VData(); }
  static VData list(VType element_type, std::vector<VData> elements);
  static VData function(std::shared_ptr<const FunctionBody> function);
  static VData thread(std::shared_ptr<VDataThread> handle, VType result_type);
  static VData reference(Cell cell);
  static VData enum_variant(uint64_t number, VData inner);
  static VData err(std::string text) { return enum_variant(0, string(std::move(text))); }

  Kind kind() const { return kind_; }
  template <typename T>
  bool is() const {
    return kind_ == kind_of<T>();
  }
  // The alternative, or null when the value is of another kind. A
  // reference gives its cell, which stays shared and lockable.
  template <typename T>
  auto as() const;
  // The alternative made this holder's own, for changing it in place; null
  // when the value is of another kind.
  template <typename T>
  T* mut();

  // The language's copy (O(1): payloads are shared and copied on write).
  VData clone() const { return *this; }
  // True when no other value shares this one's payload, so that `mut`
  // changes it without a copy.
  bool unshared() const { return !holds_payload() || u_.payload->unique(); }

  VSingleType out_single() const;
  VType out() const { return VType(out_single()); }
  std::optional<VData> get(uint64_t i) const;
  bool safe_to_share() const;
  bool is_empty_tuple() const;

  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
  std::string to_string(const TypeTables* info = nullptr) const;

 private:
  template <typename T>
  static constexpr Kind kind_of();
  template <typename T>
  VData(Kind kind, T* payload) noexcept : kind_(kind) {
    u_.payload = payload;
  }
  bool holds_payload() const { return kind_ >= Kind::String && u_.payload != nullptr; }
  // The payload made this holder's own: a copy of a shared one, or a new
  // empty tuple's.
  template <typename T>
  [[gnu::noinline]] void make_own();
  // Gives up this holder's share of the payload, freeing it when it was the
  // last (in constant stack, allocating nothing).
  void drop() noexcept;

  Kind kind_;
  union {
    VDataEnum::Bool b;
    VDataEnum::Int i;
    VDataEnum::Float f;
    const base::Counted* payload;  // null only for the empty tuple
  } u_;
};

struct VDataEnum::String : base::Counted {
  std::string text;
  explicit String(std::string t) : text(std::move(t)) {}
};
struct VDataEnum::Tuple : base::Counted {
  std::vector<VData> elements;
  Tuple() = default;
  explicit Tuple(std::vector<VData> e) : elements(std::move(e)) {}
};
struct VDataEnum::List : base::Counted {
  VType element_type;
  std::vector<VData> elements;
  List(VType t, std::vector<VData> e) : element_type(std::move(t)), elements(std::move(e)) {}
};
struct VDataEnum::Function : base::Counted {
  std::shared_ptr<const FunctionBody> function;  // immutable once compiled
  explicit Function(std::shared_ptr<const FunctionBody> f) : function(std::move(f)) {}
};
struct VDataEnum::Thread : base::Counted {
  std::shared_ptr<VDataThread> handle;
  VType result_type;
  Thread(std::shared_ptr<VDataThread> h, VType t) : handle(std::move(h)), result_type(std::move(t)) {}
};
struct VDataEnum::EnumVariant : base::Counted {
  uint64_t number;
  VData inner;
  EnumVariant(uint64_t n, VData v) : number(n), inner(std::move(v)) {}
};

// The shared holder of one variable's value, behind its own lock (not
// re-entrant).
struct VariableCell : base::Counted {
  VData value;
  // The lock and its holder in one word: the token of the thread that holds
  // the cell through a CellLock (see CellLock), or 0; `kWaiting` is set
  // while another thread waits for it. Only the holder writes its own token,
  // so a relaxed read answers "do I hold it?".
  std::atomic<uintptr_t> lock_word{0};
  static constexpr uintptr_t kWaiting = 1;
  // The cell of a variable that only the main body names and of which no
  // reference is ever taken: no thread but the main one reaches its value,
  // so it needs no lock even while script threads run.
  const bool main_only;

  explicit VariableCell(VData v = VData(), bool only_main = false)
      : value(std::move(v)), main_only(only_main) {}
};

inline Cell make_cell(VData v = VData(), bool main_only = false) {
  return Cell::make(std::move(v), main_only);
}

template <typename T>
constexpr VData::Kind VData::kind_of() {
  using E = VDataEnum;
  if constexpr (std::is_same_v<T, E::Bool>) return Kind::Bool;
  else if constexpr (std::is_same_v<T, E::Int>) return Kind::Int;
  else if constexpr (std::is_same_v<T, E::Float>) return Kind::Float;
  else if constexpr (std::is_same_v<T, E::String>) return Kind::String;
  else if constexpr (std::is_same_v<T, E::Tuple>) return Kind::Tuple;
  else if constexpr (std::is_same_v<T, E::List>) return Kind::List;
  else if constexpr (std::is_same_v<T, E::Function>) return Kind::Function;
  else if constexpr (std::is_same_v<T, E::Thread>) return Kind::Thread;
  else if constexpr (std::is_same_v<T, E::Reference>) return Kind::Reference;
  else {
    static_assert(std::is_same_v<T, E::EnumVariant>, "not a value kind");
    return Kind::EnumVariant;
  }
}

namespace detail {
// The payload of the empty tuple, which no value allocates.
const VDataEnum::Tuple& empty_tuple_payload();
}  // namespace detail

template <typename T>
auto VData::as() const {
  using E = VDataEnum;
  if constexpr (std::is_same_v<T, E::Bool>) {
    return kind_ == Kind::Bool ? &u_.b : nullptr;
  } else if constexpr (std::is_same_v<T, E::Int>) {
    return kind_ == Kind::Int ? &u_.i : nullptr;
  } else if constexpr (std::is_same_v<T, E::Float>) {
    return kind_ == Kind::Float ? &u_.f : nullptr;
  } else if constexpr (std::is_same_v<T, E::Reference>) {
    // The cell is shared and mutable through every holder of the reference.
    return kind_ == Kind::Reference ? const_cast<VariableCell*>(static_cast<const VariableCell*>(u_.payload))
                                    : nullptr;
  } else if constexpr (std::is_same_v<T, E::Tuple>) {
    if (kind_ != Kind::Tuple) return static_cast<const E::Tuple*>(nullptr);
    return u_.payload ? static_cast<const E::Tuple*>(u_.payload) : &detail::empty_tuple_payload();
  } else {
    return kind_ == kind_of<T>() ? static_cast<const T*>(u_.payload) : nullptr;
  }
}

inline bool VData::is_empty_tuple() const {
  return kind_ == Kind::Tuple &&
         (u_.payload == nullptr || static_cast<const VDataEnum::Tuple*>(u_.payload)->elements.empty());
}

template <typename T>
T* VData::mut() {
  using E = VDataEnum;
  if (kind_ != kind_of<T>()) return nullptr;
  if constexpr (std::is_same_v<T, E::Bool>) {
    return &u_.b;
  } else if constexpr (std::is_same_v<T, E::Int>) {
    return &u_.i;
  } else if constexpr (std::is_same_v<T, E::Float>) {
    return &u_.f;
  } else {
    static_assert(!std::is_same_v<T, E::Reference>, "a reference's cell is changed under its lock");
    if (u_.payload == nullptr || !u_.payload->unique()) [[unlikely]]
      make_own<T>();
    return const_cast<T*>(static_cast<const T*>(u_.payload));
  }
}

template <typename T>
void VData::make_own() {
  if constexpr (std::is_same_v<T, VDataEnum::Tuple>) {
    if (u_.payload == nullptr) {
      u_.payload = std::make_unique<VDataEnum::Tuple>().release();
      return;
    }
  }
  // Another holder shares it: this holder takes a copy of its own.
  VData copy(kind_, std::make_unique<T>(*static_cast<const T*>(u_.payload)).release());
  swap(copy);
}

// Counts a thread that may touch values and cells, from before it is
// created to its last act, which is the matching `note_script_thread_end`
// once it has let go of every value it held (see script_threads_running).
// Taking cells without a lock is sound only because no cell operation spans
// the start of a thread: the operations that start one (the built-in
// `thread`) evaluate everything they need before they touch a cell, and
// starting a thread inside a cell held without its lock is an
// internal-error stop.
void note_script_thread_start();
void note_script_thread_end();

class CellLock {
 public:
  explicit CellLock(VariableCell& cell);
  ~CellLock();
  CellLock(const CellLock&) = delete;
  CellLock& operator=(const CellLock&) = delete;

  // True when this thread already holds `cell`. Locking a held cell again
  // is an internal-error stop, never a deadlock.
  static bool held_by_this_thread(const VariableCell& cell);

  VData& value() { return cell_.value; }

 private:
  VariableCell& cell_;
  bool locked_;
};

// Locks two cells in one global order (by address), so two threads taking
// the same pair in opposite orders cannot deadlock; the same cell twice is
// locked once.
class CellLockPair {
 public:
  CellLockPair(VariableCell& a, VariableCell& b);
  ~CellLockPair();
  CellLockPair(const CellLockPair&) = delete;
  CellLockPair& operator=(const CellLockPair&) = delete;

 private:
  std::optional<CellLock> first_;
  std::optional<CellLock> second_;
};

namespace detail {
// Its address identifies the thread in a cell's lock word; aligned, so that
// the word's low bit is free for `kWaiting`.
struct alignas(8) HolderToken {
  char unused;
};
inline thread_local const HolderToken holder_token{};
inline uintptr_t my_token() { return reinterpret_cast<uintptr_t>(&holder_token); }
// Cells this thread holds without their lock.
inline thread_local int unlocked_holds = 0;

[[noreturn]] void locked_twice();
// Waits for a cell that another thread holds, then takes it.
void lock_contended(VariableCell& cell);

inline bool held_here(const VariableCell& cell) {
  return (cell.lock_word.load(std::memory_order_relaxed) & ~VariableCell::kWaiting) == my_token();
}

// Whether another thread may reach the cell's value now.
inline bool needs_lock(const VariableCell& cell) {
  return !cell.main_only && base::script_threads_running();
}

// Takes the cell: its lock when another thread may reach it. True when it
// locked.
inline bool lock_cell(VariableCell& cell) {
  if (held_here(cell)) locked_twice();
  if (!needs_lock(cell)) {
    ++unlocked_holds;
    cell.lock_word.store(my_token(), std::memory_order_relaxed);
    return false;
  }
  uintptr_t expected = 0;
  if (!cell.lock_word.compare_exchange_strong(expected, my_token(), std::memory_order_acquire,
                                              std::memory_order_relaxed))
    lock_contended(cell);
  return true;
}

inline void unlock_cell(VariableCell& cell, bool locked) {
  if (!locked) {
    cell.lock_word.store(0, std::memory_order_relaxed);
    --unlocked_holds;
    return;
  }
  if (cell.lock_word.exchange(0, std::memory_order_release) & VariableCell::kWaiting)
    cell.lock_word.notify_all();
}
}  // namespace detail

inline CellLock::CellLock(VariableCell& cell) : cell_(cell), locked_(detail::lock_cell(cell)) {}
inline CellLock::~CellLock() { detail::unlock_cell(cell_, locked_); }
inline bool CellLock::held_by_this_thread(const VariableCell& cell) {
  return detail::held_here(cell);
}

// Whether the cell's value can be used where it stands, without a copy
// under its lock: no other thread can reach it now.
inline bool readable_in_place(const VariableCell& cell) { return !detail::needs_lock(cell); }

[[gnu::noinline]] VData read_locked(VariableCell& cell);
[[gnu::noinline]] void store_locked(VariableCell& cell, VData& value);

// A copy of a cell's value (a variable read). Callers hold no cell, so a
// read never meets a cell this thread holds; where no other thread can
// reach the cell it needs no lock either.
inline VData read_value(VariableCell& cell) {
  if (detail::needs_lock(cell)) return read_locked(cell);
  return cell.value;
}

// Puts `value` into the cell; `value` leaves with the old content, for the
// caller to drop outside the lock. The same conditions as for a read.
inline void store_value(VariableCell& cell, VData& value) {
  if (detail::needs_lock(cell)) return store_locked(cell, value);
  cell.value.swap(value);
}

// Whether a bool, an int, a float or a text fits in `type`, where its kind
// tells: yes when that kind is an alternative of the type, no when it is
// not and no custom type could hold it either; nothing for any other value
// or type (the full fitting rule of its single type then answers).
std::optional<bool> fits_by_kind(const VData& value, const VType& type);

// What a function value holds, as values and built-ins see it: its
// parameters' slots and declared types, an entry for each combination of
// their alternatives, and its body, which the runnable tree gives.
struct FunctionBody {
  // One entry per combination of the parameters' alternatives: the same
  // shape as a signature of the function's type.
  using IoEntry = VSingleType::Signature;
  std::vector<uint64_t> inputs;    // parameter slots
  std::vector<VType> input_types;  // declared, names resolved
  std::vector<IoEntry> input_output_map;

  FunctionBody() = default;
  FunctionBody(const FunctionBody&) = default;
  FunctionBody(FunctionBody&&) = default;
  FunctionBody& operator=(const FunctionBody&) = default;
  FunctionBody& operator=(FunctionBody&&) = default;
  virtual ~FunctionBody() = default;

  // The output recorded for exactly these single argument types.
  std::optional<VType> out(const std::vector<VSingleType>& args) const;
  // Block evaluation of the body; the arguments are already in their cells.
  virtual VData run(VariableTable& table, const GSInfo& info) const = 0;
};

}  // namespace script
