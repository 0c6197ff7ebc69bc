#include "script/val_type.h"

#include <algorithm>
#include <string>

#include "base/fatal.h"
#include "base/limits.h"

namespace script {

// ---- Construction, equality, union ----

VType::VType(std::vector<VSingleType> alternatives) : types(std::move(alternatives)) {}
VType::VType(VSingleType single) { types.push_back(std::move(single)); }

VType VType::empty_tuple() { return VType(VSingleType(VSingleType::Tuple{})); }

VSingleType VSingleType::reference_to(VSingleType inner) {
  return VSingleType(Reference{Box<VSingleType>(std::move(inner))});
}

bool VType::operator==(const VType& other) const { return types == other.types; }

VType& VType::operator|=(const VType& other) {
  // Each alternative of `other` is compared with the result as it grows, so
  // duplicates inside `other` collapse while those already in *this stay.
  for (const VSingleType& t : other.types) {
    bool present = false;
    for (const VSingleType& have : types) {
      if (have == t) {
        present = true;
        break;
      }
    }
    if (!present) types.push_back(t);
  }
  return *this;
}

VType VType::operator|(const VType& other) const& {
  VType result = *this;
  result |= other;
  return result;
}

VType VType::operator|(const VType& other) && {
  *this |= other;
  return std::move(*this);
}

// ---- Enum-variant numbering ----

void VSingleType::enum_variants(EnumVariantTable& table) {
  VSingleType* t = this;
  while (auto* r = t->as<Reference>()) t = &*r->inner;
  auto rewrite = [&table](VType& type) {
    for (VSingleType& alt : type.types) alt.enum_variants(table);
  };
  if (auto* tuple = t->as<Tuple>()) {
    for (VType& p : tuple->positions) rewrite(p);
  } else if (auto* list = t->as<List>()) {
    rewrite(list->element);
  } else if (auto* thread = t->as<Thread>()) {
    rewrite(thread->result);
  } else if (auto* fn = t->as<Function>()) {
    for (Signature& s : fn->signatures) {
      for (VSingleType& a : s.args) a.enum_variants(table);
      rewrite(s.out);
    }
  } else if (auto* ev = t->as<EnumVariant>()) {
    rewrite(ev->inner);
  } else if (auto* named = t->as<EnumVariantS>()) {
    // The outer name is numbered before any name inside it.
    auto it = table.find(named->name);
    uint64_t number = 0;
    if (it != table.end()) {
      number = it->second;
    } else {
      number = table.size();
      table.emplace(named->name, number);
    }
    VType inner = std::move(named->inner);
    rewrite(inner);
    t->v = EnumVariant{number, std::move(inner)};
  }
}

// ---- Printing ----

namespace {

void print_alternatives(const VType& t, std::string& out, const TypeTables* info) {
  bool first = true;
  for (const VSingleType& alt : t.types) {
    if (!first) out += '/';
    first = false;
    alt.fmtgs(out, info);
  }
}

}  // namespace

void VSingleType::fmtgs(std::string& out, const TypeTables* info) const {
  const VSingleType* t = this;
  while (auto* r = t->as<Reference>()) {
    out += '&';
    t = &*r->inner;
  }
  std::visit(
      [&](const auto& alt) {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, Bool>) {
          out += "bool";
        } else if constexpr (std::is_same_v<T, Int>) {
          out += "int";
        } else if constexpr (std::is_same_v<T, Float>) {
          out += "float";
        } else if constexpr (std::is_same_v<T, String>) {
          out += "string";
        } else if constexpr (std::is_same_v<T, Tuple>) {
          out += '[';
          bool first = true;
          for (const VType& p : alt.positions) {
            if (!first) out += ' ';
            first = false;
            print_alternatives(p, out, info);
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, List>) {
          out += '[';
          print_alternatives(alt.element, out, info);
          out += " ...]";
        } else if constexpr (std::is_same_v<T, Function>) {
          out += "fn(";
          for (const Signature& s : alt.signatures) {
            out += '(';
            for (const VSingleType& a : s.args) {
              a.fmtgs(out, info);
              out += ' ';
            }
            print_alternatives(s.out, out, info);
            out += ')';
          }
          out += ')';
        } else if constexpr (std::is_same_v<T, Thread>) {
          out += "thread(";
          print_alternatives(alt.result, out, info);
          out += ')';
        } else if constexpr (std::is_same_v<T, Reference>) {
          // Unreachable: references were printed above.
        } else if constexpr (std::is_same_v<T, EnumVariant>) {
          const std::string* name = info ? info->enum_variant_name(alt.number) : nullptr;
          if (name) {
            out += *name;
          } else {
            out += std::to_string(alt.number);
          }
          out += '(';
          print_alternatives(alt.inner, out, info);
          out += ')';
        } else if constexpr (std::is_same_v<T, EnumVariantS>) {
          out += alt.name;
          out += '(';
          print_alternatives(alt.inner, out, info);
          out += ')';
        } else if constexpr (std::is_same_v<T, CustomType>) {
          const std::string* name = info ? info->custom_type_name(alt.index) : nullptr;
          if (name) {
            out += *name;
          } else {
            out += "[custom type #";
            out += std::to_string(alt.index);
            out += ']';
          }
        } else if constexpr (std::is_same_v<T, CustomTypeS>) {
          out += alt.name;
        }
      },
      t->v);
}

std::string VSingleType::to_string(const TypeTables* info) const {
  std::string out;
  fmtgs(out, info);
  return out;
}

void VType::fmtgs(std::string& out, const TypeTables* info) const {
  print_alternatives(*this, out, info);
}

std::string VType::to_string(const TypeTables* info) const {
  std::string out;
  fmtgs(out, info);
  return out;
}

// ---- Fitting ----

namespace {

const VType& declared_type(const TypeTables& info, uint64_t index) {
  return info.custom_type(index);
}

// Expanding a custom type may lead back to a comparison already under way
// (a type that contains or is itself). When the left side has moved since
// that comparison began (into a part of its values, such as a tuple position
// or a function's result, or through one of its own custom types), the
// comparison is assumed to fit: the recursion is guarded, and each value is
// built in finitely many such steps. When only custom types on the right were
// expanded in between, a declaration names itself as a bare alternative
// (`type t t/int`); such an alternative adds no values, so it accepts nothing.
// The pairs met are made of parts of finitely many declarations, so only
// finitely many exist and the expansion ends.
class Fitter {
 public:
  explicit Fitter(const TypeTables& info) : info_(info) {}

  std::vector<VSingleType> misfits(const VType& a, const VType& b) {
    std::vector<VSingleType> out;
    for (const VSingleType& x : a.types)
      if (!fits_single(x, b)) out.push_back(x);
    return out;
  }

  bool fits(const VType& a, const VType& b) {
    for (const VSingleType& x : a.types)
      if (!fits_single(x, b)) return false;
    return true;
  }

 private:
  enum class Side { Left, Right };

  struct UnderWay {
    VType a;
    VType b;
    size_t left_moves;  // `left_moves_` when the comparison began
  };

  // Counts `by` more steps of the left side while it lives.
  class Moves {
   public:
    Moves(size_t& count, size_t by) : count_(count), by_(by) { count_ += by_; }
    Moves(const Moves&) = delete;
    Moves& operator=(const Moves&) = delete;
    ~Moves() { count_ -= by_; }

   private:
    size_t& count_;
    size_t by_;
  };

  bool fits_single(const VSingleType& x, const VType& b) {
    if (auto* c = x.as<VSingleType::CustomType>()) {
      for (const VSingleType& y : b.types) {
        auto* d = y.as<VSingleType::CustomType>();
        if (d && d->index == c->index) return true;
      }
      return expanded(VType(x), b, declared_type(info_, c->index), b, Side::Left);
    }
    for (const VSingleType& y : b.types)
      if (accepts(y, x)) return true;
    return false;
  }

  // Whether `a2` fits in `b2`, the expansion of the comparison of `a` with
  // `b` through a custom type on the `expanding` side.
  bool expanded(VType a, VType b, const VType& a2, const VType& b2, Side expanding) {
    for (const UnderWay& u : under_way_)
      if (u.a == a && u.b == b) return left_moves_ > u.left_moves;
    check_custom_type_depth(under_way_.size());
    under_way_.push_back({std::move(a), std::move(b), left_moves_});
    bool result;
    {
      Moves moved(left_moves_, expanding == Side::Left ? 1 : 0);
      result = fits(a2, b2);
    }
    under_way_.pop_back();
    return result;
  }

  // `fits` for parts of the two values: both sides move inward.
  bool parts_fit(const VType& a, const VType& b) {
    Moves moved(left_moves_, 1);
    return fits(a, b);
  }

  bool accepts(const VSingleType& y0, const VSingleType& x0) {
    using S = VSingleType;
    const S* x = &x0;
    const S* y = &y0;
    size_t depth = 0;
    while (auto* xr = x->as<S::Reference>()) {
      auto* yr = y->as<S::Reference>();
      if (!yr) return false;
      x = &*xr->inner;
      y = &*yr->inner;
      ++depth;
    }
    if (y->is<S::Reference>()) return false;
    // What a reference refers to is a part of its value.
    Moves moved(left_moves_, depth);

    auto* xc = x->as<S::CustomType>();
    auto* yc = y->as<S::CustomType>();
    if (auto* xe = x->as<S::EnumVariant>()) {
      if (auto* ye = y->as<S::EnumVariant>())
        return xe->number == ye->number && parts_fit(xe->inner, ye->inner);
    }
    if (xc && yc) return xc->index == yc->index;
    if (yc) {
      if (x->is<S::CustomTypeS>()) base::internal_error("named custom type in a type comparison");
      return expanded(VType(*x), VType(*y), VType(*x), declared_type(info_, yc->index),
                      Side::Right);
    }
    if (xc) {
      if (y->is<S::CustomTypeS>()) base::internal_error("named custom type in a type comparison");
      return expanded(VType(*x), VType(*y), declared_type(info_, xc->index), VType(*y),
                      Side::Left);
    }

    if (x->is<S::CustomTypeS>() || y->is<S::CustomTypeS>())
      base::internal_error("named custom type in a type comparison");
    if (x->is<S::EnumVariant>() || y->is<S::EnumVariant>()) return false;
    if (x->is<S::EnumVariantS>() || y->is<S::EnumVariantS>())
      base::internal_error("named enum variant in a type comparison");

    if (x->v.index() != y->v.index()) return false;
    if (auto* xt = x->as<S::Tuple>()) {
      auto* yt = y->as<S::Tuple>();
      if (xt->positions.size() != yt->positions.size()) return false;
      for (size_t i = 0; i < xt->positions.size(); ++i)
        if (!parts_fit(xt->positions[i], yt->positions[i])) return false;
      return true;
    }
    if (auto* xl = x->as<S::List>()) return parts_fit(xl->element, y->as<S::List>()->element);
    if (auto* xth = x->as<S::Thread>()) return parts_fit(xth->result, y->as<S::Thread>()->result);
    if (auto* xf = x->as<S::Function>()) {
      const auto& ts = y->as<S::Function>()->signatures;
      for (const S::Signature& s : xf->signatures) {
        bool partner = false;
        for (const S::Signature& t : ts) {
          if (s.args == t.args && parts_fit(s.out, t.out)) {
            partner = true;
            break;
          }
        }
        if (!partner) return false;
      }
      return true;
    }
    return true;  // Bool, Int, Float, String of the same variant
  }

  const TypeTables& info_;
  std::vector<UnderWay> under_way_;
  // Steps the left side has taken on the way to the current comparison.
  size_t left_moves_ = 0;
};

}  // namespace

std::vector<VSingleType> VType::fits_in(const VType& b, const TypeTables& info) const {
  return Fitter(info).misfits(*this, b);
}

// ---- Element types ----

namespace {

enum class ElementQuery { Get, Always, Any };

// A custom type met again while it is being expanded (a type declared as
// itself) contributes nothing: such a type has no values of its own.
class ElementTyper {
 public:
  ElementTyper(ElementQuery query, uint64_t index, const TypeTables& info)
      : query_(query), index_(index), info_(info) {}

  std::optional<VType> of_type(const VType& t) {
    VType result;
    for (const VSingleType& alt : t.types) {
      std::optional<VType> r = of_single(alt);
      if (!r) return std::nullopt;
      result |= *r;
    }
    return result;
  }

  std::optional<VType> of_single(const VSingleType& t0) {
    using S = VSingleType;
    const S* t = &t0;
    while (auto* r = t->as<S::Reference>()) t = &*r->inner;
    if (t->is<S::String>()) {
      if (query_ == ElementQuery::Always) return std::nullopt;
      return VType(S(S::String{}));
    }
    if (auto* tuple = t->as<S::Tuple>()) {
      if (query_ == ElementQuery::Any) {
        VType result;
        for (const VType& p : tuple->positions) result |= p;
        return result;
      }
      if (index_ < tuple->positions.size()) return tuple->positions[index_];
      return std::nullopt;
    }
    if (auto* list = t->as<S::List>()) {
      if (query_ == ElementQuery::Always) return std::nullopt;
      return list->element;
    }
    if (auto* ev = t->as<S::EnumVariant>()) return of_type(ev->inner);
    if (auto* evs = t->as<S::EnumVariantS>()) {
      if (query_ == ElementQuery::Any)
        base::internal_error("named enum variant in an element query");
      return of_type(evs->inner);
    }
    if (auto* c = t->as<S::CustomType>()) {
      for (uint64_t e : expanding_)
        if (e == c->index) return VType();
      check_custom_type_depth(expanding_.size());
      expanding_.push_back(c->index);
      std::optional<VType> r = of_type(declared_type(info_, c->index));
      expanding_.pop_back();
      return r;
    }
    if (t->is<S::CustomTypeS>()) base::internal_error("named custom type in an element query");
    return std::nullopt;
  }

 private:
  ElementQuery query_;
  uint64_t index_;
  const TypeTables& info_;
  std::vector<uint64_t> expanding_;
};

}  // namespace

std::optional<VType> VSingleType::get(uint64_t i, const TypeTables& info) const {
  return ElementTyper(ElementQuery::Get, i, info).of_single(*this);
}
std::optional<VType> VSingleType::get_always(uint64_t i, const TypeTables& info) const {
  return ElementTyper(ElementQuery::Always, i, info).of_single(*this);
}
std::optional<VType> VSingleType::get_any(const TypeTables& info) const {
  return ElementTyper(ElementQuery::Any, 0, info).of_single(*this);
}
std::optional<VType> VType::get(uint64_t i, const TypeTables& info) const {
  return ElementTyper(ElementQuery::Get, i, info).of_type(*this);
}
std::optional<VType> VType::get_always(uint64_t i, const TypeTables& info) const {
  return ElementTyper(ElementQuery::Always, i, info).of_type(*this);
}
std::optional<VType> VType::get_any(const TypeTables& info) const {
  return ElementTyper(ElementQuery::Any, 0, info).of_type(*this);
}

// ---- References, iteration, enums ----

std::optional<bool> VType::is_reference() const {
  size_t refs = 0;
  for (const VSingleType& t : types)
    if (t.is<VSingleType::Reference>()) ++refs;
  if (types.empty() || (refs != 0 && refs != types.size())) return std::nullopt;
  return refs != 0;
}

std::optional<VType> VType::dereference() const {
  VType result;
  for (const VSingleType& t : types) {
    auto* r = t.as<VSingleType::Reference>();
    if (!r) return std::nullopt;
    result |= VType(*r->inner);
  }
  return result;
}

namespace {

// The custom types that a rule is expanding: one met again (a type declared
// as itself) has no values of its own and contributes nothing.
using UnderWay = std::vector<uint64_t>;

bool under_way(const UnderWay& expanding, uint64_t index) {
  return std::find(expanding.begin(), expanding.end(), index) != expanding.end();
}

// Without tables, custom types are not looked through.
VType inner_types_of(const VType& type, const TypeTables* info, UnderWay& expanding) {
  using S = VSingleType;
  VType result;
  for (const VSingleType& t : type.types) {
    if (t.is<S::Int>()) {
      result |= VType(S(S::Int{}));
    } else if (t.is<S::String>()) {
      // A for over a text gets its characters, each a one-character text.
      result |= VType(S(S::String{}));
    } else if (auto* tuple = t.as<S::Tuple>()) {
      for (const VType& p : tuple->positions) result |= p;
    } else if (auto* list = t.as<S::List>()) {
      result |= list->element;
    } else if (auto* fn = t.as<S::Function>()) {
      // A for over a function calls it until its value does not match; the
      // items are what the matches give.
      for (const S::Signature& s : fn->signatures) {
        if (s.args.empty()) {
          result |= (info ? s.out.matches(*info) : s.out.matches()).second;
          break;
        }
      }
    } else if (auto* c = t.as<S::CustomType>(); c && info && !under_way(expanding, c->index)) {
      check_custom_type_depth(expanding.size());
      expanding.push_back(c->index);
      result |= inner_types_of(declared_type(*info, c->index), info, expanding);
      expanding.pop_back();
    }
  }
  return result;
}

VType noenum_of(VType type, const TypeTables* info, UnderWay& expanding) {
  VType result;
  for (VSingleType& t : type.types) {
    if (auto* ev = t.as<VSingleType::EnumVariant>()) {
      result |= ev->inner;
    } else if (auto* evs = t.as<VSingleType::EnumVariantS>()) {
      result |= evs->inner;
    } else if (auto* c = t.as<VSingleType::CustomType>(); c && info) {
      if (under_way(expanding, c->index)) continue;
      const VType& declared = declared_type(*info, c->index);
      check_custom_type_depth(expanding.size());
      expanding.push_back(c->index);
      VType inner = noenum_of(declared, info, expanding);
      expanding.pop_back();
      result |= inner == declared ? VType(std::move(t)) : inner;
    } else {
      result |= VType(std::move(t));
    }
  }
  return result;
}

}  // namespace

VType VType::inner_types() const {
  UnderWay expanding;
  return inner_types_of(*this, nullptr, expanding);
}

VType VType::inner_types(const TypeTables& info) const {
  UnderWay expanding;
  return inner_types_of(*this, &info, expanding);
}

VType VType::noenum() && {
  UnderWay expanding;
  return noenum_of(std::move(*this), nullptr, expanding);
}

VType VType::noenum(const TypeTables& info) && {
  UnderWay expanding;
  return noenum_of(std::move(*this), &info, expanding);
}

// ---- Outputs of signatures ----

namespace {

// Does an alternative of `arg` select the entry type `entry` at `position`?
// An alternative that equals some entry's type there selects only entries of
// that type; one that equals none selects the entries it fits in.
bool selects(const VType& arg, const VSingleType& entry, size_t position,
             const std::vector<VSingleType::Signature>& entries, const TypeTables& info) {
  for (const auto& alt : arg.types) {
    if (alt == entry) return true;
    bool equals_some = false;
    for (const auto& other : entries)
      if (position < other.args.size() && other.args[position] == alt) equals_some = true;
    if (!equals_some && VType(alt).fits_in(VType(entry), info).empty()) return true;
  }
  return false;
}

}  // namespace

VType applying_outputs(const std::vector<VSingleType::Signature>& entries,
                       const std::vector<VType>& args, const TypeTables& info, bool* any_applied) {
  VType result;
  bool any = false;
  for (const auto& entry : entries) {
    size_t n = std::min(entry.args.size(), args.size());
    bool applies = true;
    for (size_t i = 0; i < n && applies; i++)
      applies = selects(args[i], entry.args[i], i, entries, info);
    if (applies) {
      result |= entry.out;
      any = true;
    }
  }
  if (any_applied) *any_applied = any;
  return result;
}

VType call_out_type(const std::vector<VSingleType::Signature>& map, const std::vector<VType>& args,
                    const TypeTables& info) {
  bool any = false;
  VType result = applying_outputs(map, args, info, &any);
  if (any) return result;
  for (const auto& a : args) {
    if (a.types.empty()) return result;  // such a call never happens
  }
  for (const auto& entry : map) result |= entry.out;
  return result;
}

// ---- Type tables ----

TypeTables::TypeTables() { enum_variants.emplace("Err", 0); }

const std::string* TypeTables::enum_variant_name(uint64_t number) const {
  for (const auto& [name, n] : enum_variants)
    if (n == number) return &name;
  return nullptr;
}

const std::string* TypeTables::custom_type_name(uint64_t index) const {
  for (const auto& [name, i] : custom_type_names)
    if (i == index) return &name;
  return nullptr;
}

const VType& TypeTables::custom_type(uint64_t index) const {
  if (index >= custom_types.size())
    base::internal_error("custom type #" + std::to_string(index) + " has no declaration");
  return custom_types[index];
}

void check_custom_type_depth(size_t depth) {
  if (depth >= base::kMaxCustomTypeDepth)
    base::fatal_stop("custom types nested too deeply (more than " +
                     std::to_string(base::kMaxCustomTypeDepth) + " levels)");
}

}  // namespace script
