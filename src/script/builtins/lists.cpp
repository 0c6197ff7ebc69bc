// Built-ins for lists and tuples: push, insert, pop and remove change a list
// through a reference, under the referenced cell's lock; get and len read.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

// Every alternative, custom types expanded, satisfies `accept`; the empty
// type passes only when `empty_passes`.
template <typename Accept>
bool every_alternative(const VType& t, const GlobalScriptInfo& info, bool empty_passes,
                       Accept accept) {
  // Expansion comes first, so a custom type is judged by the alternatives of its definition. The
  // empty type has no alternative to test, so the caller decides: the checks of get and len let it
  // pass, those on references refuse it.
  const VType expanded = expand_custom(t, info);
  if (expanded.types.empty()) return empty_passes;
  for (const VSingleType& alt : expanded.types) {
    if (!accept(alt)) return false;
  }
  return true;
}

bool is_list(const VSingleType& t) { return t.is<VSingleType::List>(); }
bool is_container(const VSingleType& t) {
  return t.is<VSingleType::Tuple>() || t.is<VSingleType::List>();
}

// One level of reference to something `accept` takes, custom types expanded
// on both sides of the reference.
template <typename Accept>
bool reference_to(const VSingleType& t, const GlobalScriptInfo& info, Accept accept) {
  // Tests for a reference before inner is read. An inner type without alternatives is refused,
  // because false is passed for the empty type.
  const auto* ref = t.as<VSingleType::Reference>();
  return ref && every_alternative(VType(*ref->inner), info, false, accept);
}

bool reference_to_list(const VType& t, const GlobalScriptInfo& info) {
  return every_alternative(
      t, info, false, [&](const VSingleType& alt) { return reference_to(alt, info, is_list); });
}

// push and insert: a reference in every alternative, with an element type
// that the value fits.
bool can_push(const std::vector<VType>& args, const GlobalScriptInfo& info) {
  // is_reference gives an optional, and both false and no answer are refused here; only a definite
  // true goes on to the element type.
  if (args[0].is_reference() != std::optional<bool>(true)) return false;
  const std::optional<VType> element = args[0].get_any(info);
  return element && fits(args[1], *element, info);
}

// Stops with an internal error when get_any finds no element type, so a result type is never built
// from nothing.
VType element_type(F f, const VType& t, const GlobalScriptInfo& info) {
  std::optional<VType> element = t.get_any(info);
  if (!element) guard_failed(f, "without an element type");
  return std::move(*element);
}

// []/[E]
VType optional_element(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  if (args.empty()) guard_failed(f, "result type without args");
  // The static counterpart of some_or_nothing: pop on a reference to a list of ints gives [] or
  // [int], matching the two values the run can produce. Only args[0] matters; the index of get and
  // remove has no part in the type.
  VType one(VSingleType::Tuple{{element_type(f, args[0], info)}});
  return VType::empty_tuple() | one;
}


// The returned reference points into `v`, so a caller that passes a locked cell's value may use it
// only while its CellLock lives.
VDataEnum::List& list_in(F f, VData& v) {
  auto* list = v.mut<VDataEnum::List>();
  if (!list) wrong_kind(f, "on a reference to a non-list");
  return *list;
}

}  // namespace

// Both arguments run before the lock is taken, so no script statement runs while this function
// holds the cell.
VData run_push(const Args& args) {
  expect_args(F::Push, args, 2);
  const Cell target = eval_cell(args, 0, F::Push);
  VData value = eval_arg(args, 1, F::Push);
  CellLock lock(*target);
  // A reference to a tuple or a text passes the check; it is left as it is.
  if (auto* list = lock.value().mut<VDataEnum::List>()) list->elements.push_back(std::move(value));
  return VData::empty_tuple();
}

// Runs the index statement before the value statement, and both before locking. The position may
// equal the length: with 3 elements, index 3 appends and index 4 is a fatal stop.
VData run_insert(const Args& args) {
  expect_args(F::Insert, args, 3);
  const Cell target = eval_cell(args, 0, F::Insert);
  const int64_t index = eval_int(args, 2, F::Insert);
  VData value = eval_arg(args, 1, F::Insert);
  CellLock lock(*target);
  // This test comes before the range check, so on a non-list even an index out of range changes
  // nothing and stops nothing.
  if (!lock.value().is<VDataEnum::List>()) return VData::empty_tuple();
  const size_t len = lock.value().as<VDataEnum::List>()->elements.size();
  const auto position = static_cast<uint64_t>(index);
  if (index < 0 || position > len) {
    // The message prints the unsigned form, so an index of -1 shows as 18446744073709551615.
    base::fatal_stop("insertion index (is " + std::to_string(position) + ") should be <= len (is " +
                     std::to_string(len) + ")");
  }
  auto& elements = lock.value().mut<VDataEnum::List>()->elements;
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(position), std::move(value));
  return VData::empty_tuple();
}

// Gives nullopt for an empty list, which run_pop turns into []. A non-list is a stop, unlike in
// push and insert.
std::optional<VData> take_pop(const Args& args) {
  expect_args(F::Pop, args, 1);
  const Cell target = eval_cell(args, 0, F::Pop);
  CellLock lock(*target);
  auto& elements = list_in(F::Pop, lock.value()).elements;
  if (elements.empty()) return std::nullopt;
  // The element is moved out before pop_back destroys its slot; the other order would read a
  // destroyed value.
  VData last = std::move(elements.back());
  elements.pop_back();
  return last;
}

// An index out of range gives nullopt, where insert stops: with 3 elements, index 2 removes the
// last one, and 3 or -1 removes nothing.
std::optional<VData> take_remove(const Args& args) {
  expect_args(F::Remove, args, 2);
  const Cell target = eval_cell(args, 0, F::Remove);
  const int64_t index = eval_int(args, 1, F::Remove);
  CellLock lock(*target);
  if (!lock.value().is<VDataEnum::List>()) wrong_kind(F::Remove, "on a reference to a non-list");
  // The negative test must come first, since the cast would turn -1 into a huge number. Kind and
  // range are checked by reading alone; write access is asked for only once there is an element to
  // remove.
  if (index < 0 || static_cast<uint64_t>(index) >= lock.value().as<VDataEnum::List>()->elements.size()) {
    return std::nullopt;
  }
  auto& elements = list_in(F::Remove, lock.value()).elements;
  const auto at = elements.begin() + static_cast<std::ptrdiff_t>(index);
  VData removed = std::move(*at);
  elements.erase(at);
  return removed;
}

namespace {

// A copy of element `index` of a tuple or a list, if it has one.
std::optional<VData> element_at(const VData& container, uint64_t index) {
  const std::vector<VData>* elements = nullptr;
  if (const auto* tuple = container.as<VDataEnum::Tuple>()) elements = &tuple->elements;
  if (const auto* list = container.as<VDataEnum::List>()) elements = &list->elements;
  // Also reached by a reference found behind a reference, as take_get follows one level only.
  if (!elements) wrong_kind(F::Get, "on a non-container");
  if (index >= elements->size()) return std::nullopt;
  return (*elements)[index];
}

}  // namespace

std::optional<VData> take_get(const Args& args) {
  expect_args(F::Get, args, 2);
  VData keep;
  // Read where it stands when the index cannot change it.
  const VData& container = args.value_of(0, keep, args.pure(1));
  const int64_t index = eval_int(args, 1, F::Get);
  // A negative index answers before the container's kind is looked at, and keeps the cast below in
  // range.
  if (index < 0) return std::nullopt;
  if (VariableCell* cell = container.as<VDataEnum::Reference>()) {
    // The result is copied out while the lock is still held, so it doesn't depend on the cell
    // afterwards.
    CellLock lock(*cell);
    return element_at(lock.value(), static_cast<uint64_t>(index));
  }
  return element_at(container, static_cast<uint64_t>(index));
}

// The wrapping keeps two cases apart: popping an element that is itself [] gives [[]], while an
// empty list gives [].
VData run_pop(const Args& args) { return some_or_nothing(take_pop(args)); }

VData run_remove(const Args& args) { return some_or_nothing(take_remove(args)); }

VData run_get(const Args& args) { return some_or_nothing(take_get(args)); }

// Takes the length of the value itself and follows no reference; a reference ends in wrong_kind,
// as can_take_lists refuses it too.
VData run_len(const Args& args) {
  expect_args(F::Len, args, 1);
  VData keep;
  // No later argument can change the value, so true is passed without asking args.pure as take_get
  // does.
  const VData& v = args.value_of(0, keep, true);
  size_t len = 0;
  if (const auto* text = v.as<VDataEnum::String>()) {
    len = text->text.size();  // bytes, not characters
  } else if (const auto* tuple = v.as<VDataEnum::Tuple>()) {
    len = tuple->elements.size();
  } else if (const auto* list = v.as<VDataEnum::List>()) {
    len = list->elements.size();
  } else {
    wrong_kind(F::Len, "on a value without a length");
  }
  return VData::integer(static_cast<int64_t>(len));
}

// Each case tests the argument count first, and && keeps args from being indexed past its end when
// the count is wrong.
bool can_take_lists(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  switch (f) {
    case F::Push: return args.size() == 2 && can_push(args, info);
    case F::Insert:
      return args.size() == 3 && can_push(args, info) && fits(args[2], int_type(), info);
    case F::Pop: return args.size() == 1 && reference_to_list(args[0], info);
    case F::Remove:
      return args.size() == 2 && reference_to_list(args[0], info) &&
             fits(args[1], int_type(), info);
    case F::Get:
      return args.size() == 2 &&
             every_alternative(args[0], info, true,
                               [&](const VSingleType& alt) {
                                 // Judged per alternative, so a type that is either a list or a
                                 // reference to a tuple passes.
                                 return is_container(alt) || reference_to(alt, info, is_container);
                               }) &&
             fits(args[1], int_type(), info);
    case F::Len:
      return args.size() == 1 && every_alternative(args[0], info, true, [](const VSingleType& alt) {
               return alt.is<VSingleType::String>() || is_container(alt);
             });
    default: guard_failed(f, "in the lists group");
  }
}

// pop, remove and get share one rule because each may find no element; push and insert give []
// whatever they did to the cell.
VType returns_lists(F f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  switch (f) {
    case F::Push:
    case F::Insert: return VType::empty_tuple();
    case F::Pop:
    case F::Remove:
    case F::Get: return optional_element(f, args, info);
    case F::Len: return int_type();
    default: guard_failed(f, "in the lists group");
  }
}

}  // namespace script::builtins
