// Small helpers shared by the group files: evaluating argument statements
// with the run guards, and the few types the result rules keep naming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.h"
#include "script/builtins/args.h"
#include "script/builtins/builtins.h"
#include "script/builtins/groups.h"
#include "script/global_info.h"
#include "script/val_data.h"
#include "script/val_type.h"

namespace script::builtins {

inline VType string_type() { return VType(VSingleType::String{}); }
inline VType int_type() { return VType(VSingleType::Int{}); }
inline VType list_of(VType element) { return VType(VSingleType::List{std::move(element)}); }
inline VType tuple_of(std::vector<VType> positions) {
  return VType(VSingleType::Tuple{std::move(positions)});
}
// Err(T): enum variant 0.
inline VType err_of(VType inner) { return VType(VSingleType::EnumVariant{0, std::move(inner)}); }

// True when every alternative of `t` fits in `target`.
inline bool fits(const VType& t, const VType& target, const GlobalScriptInfo& info) {
  return t.fits_in(target, info).empty();
}

// The result of an optional-giving built-in: [value] or [].
inline VData some_or_nothing(std::optional<VData> value) {
  return value ? VData::some(std::move(*value)) : VData::empty_tuple();
}

// The run guard on a value's kind: built-in `f` met a kind that the
// argument types rule out. The compiler admits one only where a variable
// that no assignment has reached yet is read (it still holds the empty
// tuple), so the stop says so. Every guard on a value's kind stops here.
[[noreturn]] void wrong_kind(BuiltinFunction f, std::string_view check);

// Runs argument statement `i` of built-in `f`; a missing one is an internal
// error naming it.
inline VData eval_arg(const Args& args, size_t i, BuiltinFunction f) {
  if (i >= args.size()) missing_argument(f, i);
  return args.run(i);
}

// Runs argument `i`, a reference, and gives the cell it refers to. A
// reference written `&name` is that variable's cell in the table, taken
// without building the reference value.
inline Cell eval_cell(const Args& args, size_t i, BuiltinFunction f) {
  if (i >= args.size()) missing_argument(f, i);
  if (const Cell* cell = args.referenced_cell(i)) return *cell;
  VData v = args.run(i);
  VariableCell* cell = v.as<VDataEnum::Reference>();
  if (!cell) wrong_kind(f, "on a non-reference");
  return Cell::share(cell);
}

// Runs argument `i` and takes its text, guarding the kind.
inline std::string eval_string(const Args& args, size_t i, BuiltinFunction f) {
  VData v = eval_arg(args, i, f);
  const auto* s = v.as<VDataEnum::String>();
  if (s == nullptr) wrong_kind(f, "argument " + std::to_string(i) + " isn't a string");
  return s->text;
}

inline int64_t eval_int(const Args& args, size_t i, BuiltinFunction f) {
  VData v = eval_arg(args, i, f);
  const auto* n = v.as<VDataEnum::Int>();
  if (n == nullptr) wrong_kind(f, "argument " + std::to_string(i) + " isn't an int");
  return n->value;
}

}  // namespace script::builtins
