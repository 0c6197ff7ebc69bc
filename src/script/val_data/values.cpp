// Values: construction, dropping, equality, types, element access, matching
// and sharing.
#include <algorithm>
#include <array>

#include "base/fast_paths.h"
#include "base/fatal.h"
#include "base/utf8.h"
#include "script/val_data.h"
#include "script/val_data/cell.h"

namespace script {

// ---- Construction ----

namespace detail {
const VDataEnum::Tuple& empty_tuple_payload() {
  static const VDataEnum::Tuple empty;
  return empty;
}
}  // namespace detail

VData VData::string(std::string s) {
  return VData(Kind::String, std::make_unique<VDataEnum::String>(std::move(s)).release());
}

VData VData::tuple(std::vector<VData> elements) {
  if (elements.empty()) return VData();
  return VData(Kind::Tuple, std::make_unique<VDataEnum::Tuple>(std::move(elements)).release());
}

namespace {

// One-element tuples come and go on every pass of many loops (`get`, `pop`
// and `matches` give one), so their payloads are kept when freed, element
// storage included, and handed out again instead of going back to the
// allocator. Each thread keeps its own few.
// Plain data, so that a thread reaches it without a guard. The first
// payload handed out arranges for the kept ones to be freed when the thread
// ends (which may allocate, so it never happens inside a drop); until then,
// and after the thread's end, nothing is kept.
struct SpareTuples {
  enum class Cleanup : uint8_t { None, Arranged, Done };
  std::array<VDataEnum::Tuple*, 32> items;
  size_t count;
  Cleanup cleanup;
};
thread_local SpareTuples spare_tuples{};

void free_spare_tuples_at_thread_end() {
  struct Cleanup {
    ~Cleanup() {
      for (size_t i = 0; i < spare_tuples.count; ++i)
        std::unique_ptr<VDataEnum::Tuple> last(spare_tuples.items[i]);
      spare_tuples.count = 0;
      spare_tuples.cleanup = SpareTuples::Cleanup::Done;
    }
  };
  thread_local Cleanup cleanup;
  (void)cleanup;
  spare_tuples.cleanup = SpareTuples::Cleanup::Arranged;
}

// Takes a freed one-element tuple payload whose elements are gone; false
// when there is no room. Touches nothing but the pool, so no drop can
// reach it while it runs.
bool keep_spare(VDataEnum::Tuple* t) noexcept {
  if constexpr (!base::fast::kSpareTuples) return false;
  SpareTuples& spares = spare_tuples;
  if (spares.cleanup != SpareTuples::Cleanup::Arranged || spares.count == spares.items.size() ||
      t->elements.capacity() != 1)
    return false;
  spares.items[spares.count++] = t;
  return true;
}

// A kept payload with one holder and room for one element, or null.
VDataEnum::Tuple* take_spare() {
  SpareTuples& spares = spare_tuples;
  if (spares.count == 0) {
    if (spares.cleanup == SpareTuples::Cleanup::None) free_spare_tuples_at_thread_end();
    return nullptr;
  }
  VDataEnum::Tuple* t = spares.items[--spares.count];
  t->revive();
  return t;
}

}  // namespace

VData VData::some(VData element) {
  VDataEnum::Tuple* t = take_spare();
  if (!t) {
    auto fresh = std::make_unique<VDataEnum::Tuple>();
    fresh->elements.reserve(1);
    t = fresh.release();
  }
  t->elements.push_back(std::move(element));
  return VData(Kind::Tuple, t);
}

VData VData::list(VType element_type, std::vector<VData> elements) {
  return VData(
      Kind::List,
      std::make_unique<VDataEnum::List>(std::move(element_type), std::move(elements)).release());
}

VData VData::function(std::shared_ptr<const FunctionBody> function) {
  return VData(Kind::Function,
               std::make_unique<VDataEnum::Function>(std::move(function)).release());
}

VData VData::thread(std::shared_ptr<VDataThread> handle, VType result_type) {
  return VData(
      Kind::Thread,
      std::make_unique<VDataEnum::Thread>(std::move(handle), std::move(result_type)).release());
}

VData VData::reference(Cell cell) {
  if (!cell) base::internal_error("a reference without a cell");
  VariableCell* c = cell.get();
  c->retain();  // the value takes over the handle's count below
  return VData(Kind::Reference, c);
}

VData VData::enum_variant(uint64_t number, VData inner) {
  return VData(Kind::EnumVariant,
               std::make_unique<VDataEnum::EnumVariant>(number, std::move(inner)).release());
}

std::optional<VType> FunctionBody::out(const std::vector<VSingleType>& args) const {
  for (const auto& entry : input_output_map) {
    if (entry.args == args) return entry.out;
  }
  return std::nullopt;
}

void slot_outside_table() { base::internal_error("variable slot outside the table"); }

// ---- Dropping ----
//
// A value may nest a million levels deep, and a chain of references or of
// finished threads may be as long. A payload whose last holder leaves is
// not freed inside that holder's drop: it joins a per-thread list, linked
// through its own count word, and the outermost drop frees the listed
// payloads one at a time. Freeing one drops the values it holds, whose
// payloads join the list in turn, so the stack depth stays constant and
// dropping allocates nothing (it runs out of memory never, even while a
// failed allocation unwinds).

namespace {

// The payloads whose last holder has left, each tagged with its kind.
class PendingFrees {
 public:
  void push(VData::Kind kind, const base::Counted* payload) noexcept {
    payload->set_link(head_);
    head_ = reinterpret_cast<uintptr_t>(payload) | tag_of(kind);
  }
  bool pop(VData::Kind& kind, const base::Counted*& payload) noexcept {
    if (head_ == 0) return false;
    payload = reinterpret_cast<const base::Counted*>(head_ & ~kTagMask);
    kind = kind_of(head_ & kTagMask);
    head_ = payload->link();
    return true;
  }
  bool draining = false;  // the outermost drop of this thread is freeing them

 private:
  // Payloads are at least 8-byte aligned (they start with a 64-bit count).
  static constexpr uintptr_t kTagMask = 7;
  static_assert(alignof(base::Counted) >= 8);
  static constexpr VData::Kind kTagged[] = {
      VData::Kind::Tuple,  VData::Kind::List,     VData::Kind::EnumVariant, VData::Kind::Reference,
      VData::Kind::Thread, VData::Kind::Function, VData::Kind::String};
  static uintptr_t tag_of(VData::Kind kind) noexcept {
    uintptr_t tag = 0;
    while (kTagged[tag] != kind) ++tag;
    return tag;
  }
  static VData::Kind kind_of(uintptr_t tag) noexcept { return kTagged[tag]; }

  uintptr_t head_ = 0;
};
thread_local PendingFrees pending_frees;

template <typename T>
void free_as(const base::Counted* payload) noexcept {
  std::unique_ptr<T> last(const_cast<T*>(static_cast<const T*>(payload)));
}

// Frees one payload; the values it held drop, and their payloads are listed.
void free_now(VData::Kind kind, const base::Counted* p) noexcept {
  using E = VDataEnum;
  using K = VData::Kind;
  switch (kind) {
    case K::String: free_as<E::String>(p); break;
    case K::Tuple: {
      auto* t = const_cast<E::Tuple*>(static_cast<const E::Tuple*>(p));
      t->elements.clear();
      if (!keep_spare(t)) free_as<E::Tuple>(p);
      break;
    }
    case K::List: free_as<E::List>(p); break;
    case K::Function: free_as<E::Function>(p); break;
    case K::Thread: free_as<E::Thread>(p); break;
    case K::Reference: free_as<VariableCell>(p); break;
    case K::EnumVariant: free_as<E::EnumVariant>(p); break;
    default: break;
  }
}

}  // namespace

void VData::drop() noexcept {
  if (!u_.payload->release()) return;
  // The last holder: nobody else can reach the payload, nor a cell's lock.
  const base::Counted* p = std::exchange(u_.payload, nullptr);
  const Kind kind = std::exchange(kind_, Kind::Tuple);
  if (kind == Kind::String) {
    free_as<VDataEnum::String>(p);  // holds no values
    return;
  }
  if (kind == Kind::Tuple) {
    // The one-element tuple of a number: straight back to the spares.
    auto* t = const_cast<VDataEnum::Tuple*>(static_cast<const VDataEnum::Tuple*>(p));
    if (t->elements.size() == 1 && !t->elements[0].holds_payload()) {
      t->elements.clear();
      if (keep_spare(t)) return;
    }
  }
  PendingFrees& frees = pending_frees;
  frees.push(kind, p);
  if (frees.draining) return;
  frees.draining = true;
  const base::Counted* next;
  Kind next_kind;
  while (frees.pop(next_kind, next)) free_now(next_kind, next);
  frees.draining = false;
}

// ---- Equality ----
//
// Iterative over an explicit work list, so deep values compare without deep
// recursion. Cells are entered along a CellPath: two distinct cells in
// address order, the same cell once (its value is compared with itself). A
// reference that loops back into a cell already being compared makes the
// pair unequal.

namespace {

// Values that hold no other values and no cells.
bool holds_no_values(const VData& v) {
  using K = VData::Kind;
  switch (v.kind()) {
    case K::Tuple:
    case K::List:
    case K::EnumVariant:
    case K::Reference: return false;
    default: return true;
  }
}

// Equality of two values that hold no other values.
bool eq_of_plain(const VData& l, const VData& r) {
  using K = VData::Kind;
  using E = VDataEnum;
  if (l.kind() != r.kind()) return false;
  switch (r.kind()) {
    case K::Bool: return l.as<E::Bool>()->value == r.as<E::Bool>()->value;
    case K::Int: return l.as<E::Int>()->value == r.as<E::Int>()->value;
    case K::Float: return l.as<E::Float>()->value == r.as<E::Float>()->value;
    case K::String: return l.as<E::String>()->text == r.as<E::String>()->text;
    default: return false;  // functions and threads never compare equal
  }
}

}  // namespace

bool VDataEnum::eq(const VData& left, const VData& right) {
  using K = VData::Kind;
  // Two plain values need neither the work list nor a path of cells.
  if (holds_no_values(left) && holds_no_values(right)) return eq_of_plain(left, right);
  struct Task {
    const VData* l;
    const VData* r;
    int leaves;  // when l is null: cells to leave
  };
  CellPath path;
  std::vector<Task> tasks{{&left, &right, 0}};
  auto push_elements = [&tasks](const std::vector<VData>& a, const std::vector<VData>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = a.size(); i-- > 0;) tasks.push_back({&a[i], &b[i], 0});
    return true;
  };
  while (!tasks.empty()) {
    Task t = tasks.back();
    tasks.pop_back();
    if (!t.l) {
      for (int i = 0; i < t.leaves; ++i) path.leave();
      continue;
    }
    const VData& l = *t.l;
    const VData& r = *t.r;
    VariableCell* lc = l.as<Reference>();
    VariableCell* rc = r.as<Reference>();
    if (lc || rc) {
      if (lc && rc && lc != rc) {
        bool l_first = std::less<VariableCell*>()(lc, rc);
        if (!path.enter(l_first ? *lc : *rc) || !path.enter(l_first ? *rc : *lc)) return false;
        tasks.push_back({nullptr, nullptr, 2});
      } else {
        if (!path.enter(lc ? *lc : *rc)) return false;
        tasks.push_back({nullptr, nullptr, 1});
      }
      tasks.push_back({lc ? &lc->value : &l, rc ? &rc->value : &r, 0});
      continue;
    }
    if (l.kind() != r.kind()) return false;
    bool same = true;
    switch (r.kind()) {
      case K::Tuple: same = push_elements(l.as<Tuple>()->elements, r.as<Tuple>()->elements); break;
      case K::List: same = push_elements(l.as<List>()->elements, r.as<List>()->elements); break;
      case K::EnumVariant: {
        const EnumVariant* lv = l.as<EnumVariant>();
        const EnumVariant* rv = r.as<EnumVariant>();
        same = lv->number == rv->number;
        if (same) tasks.push_back({&lv->inner, &rv->inner, 0});
        break;
      }
      default: same = eq_of_plain(l, r);
    }
    if (!same) return false;
  }
  return true;
}

// ---- Static type ----

namespace {

// Whether a type nests more than `limit` levels; looks no deeper than that.
bool deeper_than(const VType& t, int limit);

bool single_deeper_than(const VSingleType& t, int limit) {
  using S = VSingleType;
  if (limit <= 0) return true;
  if (auto* r = t.as<S::Reference>()) return single_deeper_than(*r->inner, limit - 1);
  if (auto* tuple = t.as<S::Tuple>()) {
    for (const VType& p : tuple->positions)
      if (deeper_than(p, limit - 1)) return true;
  } else if (auto* l = t.as<S::List>()) {
    return deeper_than(l->element, limit - 1);
  } else if (auto* th = t.as<S::Thread>()) {
    return deeper_than(th->result, limit - 1);
  } else if (auto* ev = t.as<S::EnumVariant>()) {
    return deeper_than(ev->inner, limit - 1);
  } else if (auto* f = t.as<S::Function>()) {
    for (const S::Signature& s : f->signatures) {
      for (const S& a : s.args)
        if (single_deeper_than(a, limit - 1)) return true;
      if (deeper_than(s.out, limit - 1)) return true;
    }
  }
  return false;
}

bool deeper_than(const VType& t, int limit) {
  for (const VSingleType& alt : t.types)
    if (single_deeper_than(alt, limit)) return true;
  return false;
}

VSingleType single_type(const VData& v, CellPath& path) {
  using S = VSingleType;
  using E = VDataEnum;
  ValueNestingGuard guard;
  switch (v.kind()) {
    case VData::Kind::Bool: return S::Bool{};
    case VData::Kind::Int: return S::Int{};
    case VData::Kind::Float: return S::Float{};
    case VData::Kind::String: return S::String{};
    case VData::Kind::Tuple: {
      const auto& elements = v.as<E::Tuple>()->elements;
      S::Tuple t;
      t.positions.reserve(elements.size());
      for (const VData& e : elements) t.positions.emplace_back(single_type(e, path));
      return t;
    }
    case VData::Kind::List: {
      // A list's element type comes from the types of values built before
      // it (`x = [x ...]` in a loop), so it is bounded like them.
      const VType& element = v.as<E::List>()->element_type;
      if (deeper_than(element, ValueNestingGuard::remaining()))
        base::fatal_stop("value nested too deeply");
      return S::List{element};
    }
    case VData::Kind::Function: {
      S::Function f;
      if (const auto& fn = v.as<E::Function>()->function)
        for (const FunctionBody::IoEntry& io : fn->input_output_map)
          f.signatures.push_back(S::Signature{io.args, io.out});
      return f;
    }
    case VData::Kind::Thread: return S::Thread{v.as<E::Thread>()->result_type};
    case VData::Kind::Reference: {
      // A reference that loops back has no finite type: the loop stops at
      // "&[]".
      VariableCell* cell = v.as<E::Reference>();
      if (!path.enter(*cell)) return S::reference_to(S::Tuple{});
      S inner = single_type(cell->value, path);
      path.leave();
      return S::reference_to(std::move(inner));
    }
    case VData::Kind::EnumVariant: {
      const auto* e = v.as<E::EnumVariant>();
      return S::EnumVariant{e->number, VType(single_type(e->inner, path))};
    }
  }
  base::internal_error("unknown value kind");
}

}  // namespace

VSingleType VData::out_single() const {
  CellPath path;
  return single_type(*this, path);
}

std::optional<bool> fits_by_kind(const VData& value, const VType& type) {
  using K = VData::Kind;
  using S = VSingleType;
  bool custom = false;
  for (const S& alt : type.types) {
    switch (value.kind()) {
      case K::Bool:
        if (alt.is<S::Bool>()) return true;
        break;
      case K::Int:
        if (alt.is<S::Int>()) return true;
        break;
      case K::Float:
        if (alt.is<S::Float>()) return true;
        break;
      case K::String:
        if (alt.is<S::String>()) return true;
        break;
      default: return std::nullopt;
    }
    custom = custom || alt.is<S::CustomType>() || alt.is<S::CustomTypeS>();
  }
  if (custom) return std::nullopt;
  switch (value.kind()) {
    case K::Bool:
    case K::Int:
    case K::Float:
    case K::String: return false;
    default: return std::nullopt;
  }
}

// ---- Element access ----

namespace {

// Character `i` of a text.
std::optional<std::string> nth_char(const std::string& text, uint64_t i) {
  const size_t at = base::advance_chars(text, 0, i);
  if (at == text.size()) return std::nullopt;
  return text.substr(at, base::char_len(text, at));
}

}  // namespace

std::optional<VData> VData::get(uint64_t i) const {
  CellPath path;
  const VData* v = this;
  for (;;) {
    if (VariableCell* cell = v->as<VDataEnum::Reference>()) {
      if (!path.enter(*cell)) return std::nullopt;
      v = &cell->value;
    } else if (auto* e = v->as<VDataEnum::EnumVariant>()) {
      v = &e->inner;
    } else {
      break;
    }
  }
  if (auto* s = v->as<VDataEnum::String>()) {
    if (std::optional<std::string> c = nth_char(s->text, i)) return VData::string(std::move(*c));
    return std::nullopt;
  }
  const std::vector<VData>* elements = nullptr;
  if (auto* t = v->as<VDataEnum::Tuple>()) elements = &t->elements;
  if (auto* l = v->as<VDataEnum::List>()) elements = &l->elements;
  if (elements && i < elements->size()) return (*elements)[i];
  return std::nullopt;
}

// ---- Matching ----
//
// A tuple of two or more elements matches as its first element, statically
// and at run time alike.

std::optional<VData> VDataEnum::matches(VData value) {
  if (auto* b = value.as<Bool>()) {
    if (!b->value) return std::nullopt;
    return value;
  }
  if (auto* t = value.as<Tuple>()) {
    if (t->elements.empty()) return std::nullopt;
    return t->elements.front();
  }
  if (value.is<EnumVariant>()) return std::nullopt;
  return value;
}

namespace {

// Without tables, custom types are not looked through. With them, a custom
// type gives what its declaration gives, and stays itself when that is its
// declaration unchanged; one met again while it is being expanded (a type
// declared as itself) has no values and contributes nothing.
std::pair<bool, VType> static_matches(const VType& type, const TypeTables* info,
                                      std::vector<uint64_t>& expanding) {
  using S = VSingleType;
  bool can_fail = false;
  VType success;
  for (const VSingleType& t : type.types) {
    if (t.is<S::Bool>()) {
      can_fail = true;
      success |= VType(S(S::Bool{}));
    } else if (auto* tuple = t.as<S::Tuple>()) {
      if (tuple->positions.empty()) {
        can_fail = true;
      } else {
        success |= tuple->positions.front();
      }
    } else if (t.is<S::EnumVariant>() || t.is<S::EnumVariantS>()) {
      can_fail = true;
    } else if (auto* c = t.as<S::CustomType>(); c && info) {
      if (std::find(expanding.begin(), expanding.end(), c->index) != expanding.end()) continue;
      const VType& declared = info->custom_type(c->index);
      check_custom_type_depth(expanding.size());
      expanding.push_back(c->index);
      auto [fails, inner] = static_matches(declared, info, expanding);
      expanding.pop_back();
      can_fail = can_fail || fails;
      success |= !fails && inner == declared ? VType(t) : inner;
    } else {
      success |= VType(t);
    }
  }
  return {can_fail, std::move(success)};
}

}  // namespace

std::pair<bool, VType> VType::matches() const {
  std::vector<uint64_t> expanding;
  return static_matches(*this, nullptr, expanding);
}

std::pair<bool, VType> VType::matches(const TypeTables& info) const {
  std::vector<uint64_t> expanding;
  return static_matches(*this, &info, expanding);
}

// ---- Sharing ----

bool VData::safe_to_share() const {
  std::vector<const VData*> work{this};
  while (!work.empty()) {
    const VData* v = work.back();
    work.pop_back();
    const std::vector<VData>* elements = nullptr;
    if (auto* t = v->as<VDataEnum::Tuple>()) elements = &t->elements;
    if (auto* l = v->as<VDataEnum::List>()) elements = &l->elements;
    if (elements) {
      for (const VData& e : *elements) work.push_back(&e);
      continue;
    }
    if (v->is<VDataEnum::Thread>() || v->is<VDataEnum::Reference>() ||
        v->is<VDataEnum::EnumVariant>())
      return false;
  }
  return true;
}

}  // namespace script
