#include "script/val_data.h"

#include <algorithm>

#include "script/code_runnable.h"
#include "script/fatal.h"
#include "script/val_cell.h"

namespace script {

// ---- Construction ----

VData::VData() : data{VDataEnum::Tuple{}} {}

VData VData::tuple(std::vector<VData> elements) {
  return VDataEnum::Tuple{Cow<std::vector<VData>>(std::move(elements))};
}

VData VData::list(VType element_type, std::vector<VData> elements) {
  return VDataEnum::List{std::move(element_type), Cow<std::vector<VData>>(std::move(elements))};
}

VData VData::enum_variant(uint64_t number, VData inner) {
  return VDataEnum::EnumVariant{number, Cow<VData>(std::move(inner))};
}

bool VData::is_empty_tuple() const {
  auto* t = as<VDataEnum::Tuple>();
  return t && t->elements->empty();
}

// ---- Dropping ----
//
// A value may nest a million levels deep, and a chain of references may be
// as long. Dropping moves the children of every payload that this value
// holds alone onto a per-thread work list, which the outermost destructor
// drains, so the stack depth stays constant.

namespace {

thread_local std::vector<VData>* drop_list = nullptr;

// True when dropping `v` may drop further values that nest: it holds the
// only handle to a payload with elements, or to a cell. Most values (numbers,
// the empty tuple, shared payloads) answer false at once.
bool may_nest(const VData& v) {
  if (auto* t = v.as<VDataEnum::Tuple>()) return t->elements.owns_alone();
  if (auto* l = v.as<VDataEnum::List>()) return l->elements.owns_alone();
  if (auto* e = v.as<VDataEnum::EnumVariant>()) return e->inner.owns_alone();
  if (auto* r = v.as<VDataEnum::Reference>()) return r->cell && r->cell.use_count() == 1;
  return false;
}

void take_children(VData& v, std::vector<VData>& list) {
  auto take_elements = [&list](Cow<std::vector<VData>>& elements) {
    if (std::shared_ptr<std::vector<VData>> owned = elements.release_if_unique())
      for (VData& e : *owned)
        if (may_nest(e)) list.push_back(std::move(e));
  };
  if (auto* t = v.as<VDataEnum::Tuple>()) {
    take_elements(t->elements);
  } else if (auto* l = v.as<VDataEnum::List>()) {
    take_elements(l->elements);
  } else if (auto* e = v.as<VDataEnum::EnumVariant>()) {
    if (std::shared_ptr<VData> owned = e->inner.release_if_unique())
      list.push_back(std::move(*owned));
  } else if (auto* r = v.as<VDataEnum::Reference>()) {
    Cell cell = std::move(r->cell);
    // The last handle: nobody else can reach the cell, nor hold its lock.
    if (cell && cell.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);
      list.push_back(std::move(cell->value));
    }
  }
}

}  // namespace

VData::~VData() {
  if (!may_nest(*this)) return;
  if (drop_list) {
    take_children(*this, *drop_list);
    return;
  }
  std::vector<VData> list;
  drop_list = &list;
  take_children(*this, list);
  while (!list.empty()) {
    VData v = std::move(list.back());
    list.pop_back();
    take_children(v, list);
  }
  drop_list = nullptr;
}

// ---- Equality ----
//
// Iterative over an explicit work list, so deep values compare without deep
// recursion. Cells are entered along a CellPath: two distinct cells in
// address order, the same cell once (its value is compared with itself). A
// reference that loops back into a cell already being compared makes the
// pair unequal.

bool VDataEnum::eq(const VData& left, const VData& right) {
  struct Task {
    const VData* l;
    const VData* r;
    int leaves;  // when l is null: cells to leave
  };
  CellPath path;
  std::vector<Task> tasks{{&left, &right, 0}};
  while (!tasks.empty()) {
    Task t = tasks.back();
    tasks.pop_back();
    if (!t.l) {
      for (int i = 0; i < t.leaves; ++i) path.leave();
      continue;
    }
    const VData& l = *t.l;
    const VData& r = *t.r;
    auto* lref = l.as<Reference>();
    auto* rref = r.as<Reference>();
    if (lref || rref) {
      VariableCell* lc = lref ? lref->cell.get() : nullptr;
      VariableCell* rc = rref ? rref->cell.get() : nullptr;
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
    auto push_elements = [&tasks](const std::vector<VData>& a, const std::vector<VData>& b) {
      if (a.size() != b.size()) return false;
      for (size_t i = a.size(); i-- > 0;) tasks.push_back({&a[i], &b[i], 0});
      return true;
    };
    bool same = std::visit(
        [&](const auto& rv) -> bool {
          using T = std::decay_t<decltype(rv)>;
          if constexpr (std::is_same_v<T, Function> || std::is_same_v<T, Thread> ||
                        std::is_same_v<T, Reference>) {
            return false;  // functions and threads never compare equal
          } else {
            const T* lv = l.as<T>();
            if (!lv) return false;
            if constexpr (std::is_same_v<T, Bool> || std::is_same_v<T, Int> ||
                          std::is_same_v<T, Float>) {
              return lv->value == rv.value;
            } else if constexpr (std::is_same_v<T, String>) {
              return *lv->text == *rv.text;
            } else if constexpr (std::is_same_v<T, Tuple> || std::is_same_v<T, List>) {
              return push_elements(*lv->elements, *rv.elements);
            } else {
              if (lv->number != rv.number) return false;
              tasks.push_back({&*lv->inner, &*rv.inner, 0});
              return true;
            }
          }
        },
        r.data.v);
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
  NestingGuard guard;
  return std::visit(
      [&](const auto& d) -> VSingleType {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, VDataEnum::Bool>) {
          return S::Bool{};
        } else if constexpr (std::is_same_v<T, VDataEnum::Int>) {
          return S::Int{};
        } else if constexpr (std::is_same_v<T, VDataEnum::Float>) {
          return S::Float{};
        } else if constexpr (std::is_same_v<T, VDataEnum::String>) {
          return S::String{};
        } else if constexpr (std::is_same_v<T, VDataEnum::Tuple>) {
          S::Tuple t;
          t.positions.reserve(d.elements->size());
          for (const VData& e : *d.elements) t.positions.emplace_back(single_type(e, path));
          return t;
        } else if constexpr (std::is_same_v<T, VDataEnum::List>) {
          // A list's element type comes from the types of values built
          // before it (`x = [x ...]` in a loop), so it is bounded like them.
          if (deeper_than(d.element_type, NestingGuard::remaining()))
            fatal_stop("value nested too deeply");
          return S::List{d.element_type};
        } else if constexpr (std::is_same_v<T, VDataEnum::Function>) {
          S::Function f;
          if (d.function)
            for (const RFunction::IoEntry& io : d.function->input_output_map)
              f.signatures.push_back(S::Signature{io.args, io.out});
          return f;
        } else if constexpr (std::is_same_v<T, VDataEnum::Thread>) {
          return S::Thread{d.result_type};
        } else if constexpr (std::is_same_v<T, VDataEnum::Reference>) {
          // A reference that loops back has no finite type: the loop stops
          // at "&[]".
          if (!path.enter(*d.cell)) return S::reference_to(S::Tuple{});
          S inner = single_type(d.cell->value, path);
          path.leave();
          return S::reference_to(std::move(inner));
        } else {
          return S::EnumVariant{d.number, VType(single_type(*d.inner, path))};
        }
      },
      v.data.v);
}

}  // namespace

VSingleType VData::out_single() const {
  CellPath path;
  return single_type(*this, path);
}

// ---- Element access ----

namespace {

// Byte range of character `i` of a UTF-8 text; a character starts at every
// byte that is not a continuation byte.
std::optional<std::string> nth_char(const std::string& text, uint64_t i) {
  auto is_start = [](unsigned char c) { return (c & 0xC0) != 0x80; };
  size_t pos = 0;
  uint64_t seen = 0;
  while (pos < text.size()) {
    if (is_start(static_cast<unsigned char>(text[pos]))) {
      if (seen == i) {
        size_t end = pos + 1;
        while (end < text.size() && !is_start(static_cast<unsigned char>(text[end]))) ++end;
        return text.substr(pos, end - pos);
      }
      ++seen;
    }
    ++pos;
  }
  return std::nullopt;
}

}  // namespace

std::optional<VData> VData::get(uint64_t i) const {
  CellPath path;
  const VData* v = this;
  for (;;) {
    if (auto* r = v->as<VDataEnum::Reference>()) {
      if (!path.enter(*r->cell)) return std::nullopt;
      v = &r->cell->value;
    } else if (auto* e = v->as<VDataEnum::EnumVariant>()) {
      v = &*e->inner;
    } else {
      break;
    }
  }
  if (auto* s = v->as<VDataEnum::String>()) {
    if (std::optional<std::string> c = nth_char(*s->text, i)) return VData::string(std::move(*c));
    return std::nullopt;
  }
  const std::vector<VData>* elements = nullptr;
  if (auto* t = v->as<VDataEnum::Tuple>()) elements = &*t->elements;
  if (auto* l = v->as<VDataEnum::List>()) elements = &*l->elements;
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
    if (t->elements->empty()) return std::nullopt;
    return t->elements->front();
  }
  if (value.is<EnumVariant>()) return std::nullopt;
  return value;
}

namespace {

// Without tables, custom types are not looked through. With them, a custom
// type gives what its declaration gives, and stays itself when that is its
// declaration unchanged; one met again while it is being expanded (a type
// declared as itself) has no values and contributes nothing.
std::pair<bool, VType> static_matches(const VType& type, const GlobalScriptInfo* info,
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

std::pair<bool, VType> VType::matches(const GlobalScriptInfo& info) const {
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
    if (auto* t = v->as<VDataEnum::Tuple>()) elements = &*t->elements;
    if (auto* l = v->as<VDataEnum::List>()) elements = &*l->elements;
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
