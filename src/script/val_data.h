// Run-time values, variable cells and script-thread handles.
//
// The language copies a value deeply on every read. Strings, tuples, lists,
// enum-variant payloads and functions are shared between copies and copied
// on write, so a read costs O(1) and a change through one holder is never
// seen through another.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "script/global_info.h"
#include "script/val_type.h"

namespace script {

struct RFunction;
struct VData;
struct VariableCell;
class VDataThread;

// A shared payload, copied on write. Copies are O(1); `mut()` makes the
// payload this holder's own before it is changed.
template <typename T>
class Cow {
 public:
  Cow() = default;  // the default T, without an allocation
  explicit Cow(T value) : ptr_(std::make_shared<T>(std::move(value))) {}

  const T& get() const { return ptr_ ? *ptr_ : empty(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }
  T& mut() {
    if (!ptr_) {
      ptr_ = std::make_shared<T>();
    } else if (ptr_.use_count() != 1) {
      ptr_ = std::make_shared<T>(*ptr_);
    } else {
      // use_count() is a relaxed read: order it before the writes that follow.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *ptr_;
  }
  // True when this holder has a payload and no other holder shares it.
  bool owns_alone() const { return ptr_ && ptr_.use_count() == 1; }
  // True when no other holder shares the payload.
  bool unique() const { return !ptr_ || ptr_.use_count() == 1; }
  // Gives up the payload when this is its only holder (for teardown).
  std::shared_ptr<T> release_if_unique() {
    if (ptr_ && ptr_.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);
      return std::exchange(ptr_, nullptr);
    }
    return nullptr;
  }

 private:
  static const T& empty() {
    static const T value{};
    return value;
  }
  std::shared_ptr<T> ptr_;
};

using Cell = std::shared_ptr<VariableCell>;
// Position i holds the cell of variable slot i.
using VariableTable = std::vector<Cell>;

struct VDataEnum {
  struct Bool {
    bool value;
  };
  struct Int {
    int64_t value;
  };
  struct Float {
    double value;
  };
  struct String {
    Cow<std::string> text;
  };
  struct Tuple {
    Cow<std::vector<VData>> elements;
  };
  struct List {
    VType element_type;
    Cow<std::vector<VData>> elements;
  };
  struct Function {
    std::shared_ptr<const RFunction> function;  // immutable once compiled
  };
  struct Thread {
    std::shared_ptr<VDataThread> handle;
    VType result_type;
  };
  struct Reference {
    Cell cell;
  };
  struct EnumVariant {
    uint64_t number;
    Cow<VData> inner;
  };

  // Declaration order is the tag.
  using Variant =
      std::variant<Bool, Int, Float, String, Tuple, List, Function, Thread, Reference, EnumVariant>;
  Variant v;

  // Equality of a left and a right operand (the built-in `eq`).
  static bool eq(const VData& left, const VData& right);
  // The run-time match rule; consumes the value.
  static std::optional<VData> matches(VData value);
};

struct VData {
  VDataEnum data;

  VData();  // the empty tuple
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, VData> &&
                                                    !std::is_same_v<std::decay_t<T>, VDataEnum>>>
  VData(T&& alt) : data{std::forward<T>(alt)} {}  // NOLINT: implicit from a variant
  VData(const VData&) = default;
  VData(VData&&) noexcept = default;
  VData& operator=(const VData&) = default;
  VData& operator=(VData&&) noexcept = default;
  ~VData();  // iterative: arbitrarily deep values never overflow the stack

  // Constructors for the common kinds.
  static VData boolean(bool b) { return VDataEnum::Bool{b}; }
  static VData integer(int64_t i) { return VDataEnum::Int{i}; }
  static VData floating(double f) { return VDataEnum::Float{f}; }
  static VData string(std::string s) { return VDataEnum::String{Cow<std::string>(std::move(s))}; }
  static VData tuple(std::vector<VData> elements);
  static VData empty_tuple() { return VData(); }
  static VData list(VType element_type, std::vector<VData> elements);
  static VData enum_variant(uint64_t number, VData inner);
  static VData err(std::string text) { return enum_variant(0, string(std::move(text))); }
  static VData reference(Cell cell) { return VDataEnum::Reference{std::move(cell)}; }

  template <typename T>
  bool is() const { return std::holds_alternative<T>(data.v); }
  template <typename T>
  const T* as() const { return std::get_if<T>(&data.v); }
  template <typename T>
  T* as() { return std::get_if<T>(&data.v); }

  // The language's copy (O(1): payloads are shared and copied on write).
  VData clone() const { return *this; }

  VSingleType out_single() const;
  VType out() const { return VType(out_single()); }
  std::optional<VData> get(uint64_t i) const;
  bool safe_to_share() const;
  bool is_empty_tuple() const;

  void fmtgs(std::string& out, const GlobalScriptInfo* info = nullptr) const;
  std::string to_string(const GlobalScriptInfo* info = nullptr) const;
};

// The shared holder of one variable's value, behind its own lock (not
// re-entrant).
struct VariableCell {
  std::mutex mutex;
  VData value;
  // The thread holding `mutex` through a CellLock, or no thread. Only the
  // holder writes its own id, so a relaxed read answers "do I hold it?".
  std::atomic<std::thread::id> holder{};

  explicit VariableCell(VData v = VData()) : value(std::move(v)) {}
};

inline Cell make_cell(VData v = VData()) { return std::make_shared<VariableCell>(std::move(v)); }

// Holds a cell's lock for one operation and records it as held by this
// thread, so that an operation that reaches a cell it already holds (a
// reference chain that loops back) notices instead of deadlocking.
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

// A value together with the tables that name its enum variants.
struct VDataWInfo {
  VData value;
  GSInfo info;
  std::string to_string() const { return value.to_string(info.get()); }
};

struct VTypeWInfo {
  VType vtype;
  GSInfo info;
  std::string to_string() const { return vtype.to_string(info.get()); }
};

// ---- Script threads ----

// What joining a script thread yields: its result, or the message of the
// fatal stop that ended it.
struct ThreadOutcome {
  std::optional<VData> result;
  std::string stop_message;
};

struct VDataThreadEnum {
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;  // set by the thread as its last act
    std::shared_ptr<ThreadOutcome> outcome;    // written by the thread before `ended`
  };
  struct Finished {
    VData result;
  };
  std::variant<Running, Finished> state;

  // Wraps a state into a new handle whose only holder is the result.
  static std::shared_ptr<VDataThread> to(VDataThreadEnum state);
};

class VDataThread {
 public:
  explicit VDataThread(VDataThreadEnum state) : state_(std::move(state)) {}
  ~VDataThread();  // detaches a thread that nobody joined

  // Waits (polling every 100 ms under the state's lock) until the result is
  // known and returns a copy; a thread that stopped stops the waiter too.
  VData get();

 private:
  std::mutex mutex_;
  VDataThreadEnum state_;
};

// Starts `body` on a new script thread and returns its handle. A failure
// to start the thread is a fatal stop.
std::shared_ptr<VDataThread> start_script_thread(std::function<VData()> body);

}  // namespace script
