// The built-in frame: the table of names and the dispatch of the three
// operations to the group that implements each built-in.
#include "script/builtins/builtins.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "script/builtins/groups.h"

namespace script::builtins {
namespace {

enum class Group : uint8_t { Functions, Console, System, Numbers, Lists, Text };

enum class Effect : uint8_t { Computes, Acts };

struct Entry {
  std::string_view name;
  Group group;
  Effect effect;
};

// In id order: entry i is the built-in with id i.
constexpr Entry kTable[] = {
#define X(id, name, group, run, effect) {name, Group::group, Effect::effect},
    VELK_BUILTINS(X)
#undef X
};
static_assert(std::size(kTable) == kBuiltinCount);

const Entry& entry(BuiltinFunction f) {
  const auto id = static_cast<size_t>(f);
  if (id >= std::size(kTable)) base::internal_error("built-in id out of range");
  return kTable[id];
}

}  // namespace

std::optional<BuiltinFunction> get(std::string_view name) {
  for (size_t id = 0; id < std::size(kTable); ++id) {
    if (kTable[id].name == name) return static_cast<BuiltinFunction>(id);
  }
  return std::nullopt;
}

std::string_view name(BuiltinFunction f) { return entry(f).name; }

bool only_computes(BuiltinFunction f) { return entry(f).effect == Effect::Computes; }

OptionalRun optional_run(BuiltinFunction f) {
  switch (f) {
    case BuiltinFunction::Get: return take_get;
    case BuiltinFunction::Pop: return take_pop;
    case BuiltinFunction::Remove: return take_remove;
    case BuiltinFunction::Matches: return take_matches;
    default: return nullptr;
  }
}

bool can_take(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  switch (entry(f).group) {
    case Group::Functions: return can_take_functions(f, args, info);
    case Group::Console: return can_take_console(f, args, info);
    case Group::System: return can_take_system(f, args, info);
    case Group::Numbers: return can_take_numbers(f, args, info);
    case Group::Lists: return can_take_lists(f, args, info);
    case Group::Text: return can_take_text(f, args, info);
  }
  base::internal_error("built-in group");
}

VType returns(BuiltinFunction f, const std::vector<VType>& args, const GlobalScriptInfo& info) {
  switch (entry(f).group) {
    case Group::Functions: return returns_functions(f, args, info);
    case Group::Console: return returns_console(f, args, info);
    case Group::System: return returns_system(f, args, info);
    case Group::Numbers: return returns_numbers(f, args, info);
    case Group::Lists: return returns_lists(f, args, info);
    case Group::Text: return returns_text(f, args, info);
  }
  base::internal_error("built-in group");
}

// ---- Helpers shared by the groups ----

VType expand_custom(const VType& t, const GlobalScriptInfo& info) {
  // An explicit stack rather than recursion: a chain of custom types, each
  // declared as the one before, is as long as the script makes it.
  constexpr uint64_t kNone = UINT64_MAX;
  struct Frame {
    const VType* type;
    size_t next;
    uint64_t custom;  // the custom type this frame expands, or kNone
  };
  VType out;
  std::vector<bool> open;  // sized when the first custom type is met
  std::vector<Frame> stack{{&t, 0, kNone}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.type->types.size()) {
      if (frame.custom != kNone) open[frame.custom] = false;
      stack.pop_back();
      continue;
    }
    const VSingleType& alt = frame.type->types[frame.next++];
    const auto* custom = alt.as<VSingleType::CustomType>();
    if (!custom) {
      out |= VType(alt);
      continue;
    }
    if (custom->index >= info.custom_types.size())
      base::internal_error("custom type index out of range");
    if (open.empty()) open.resize(info.custom_types.size(), false);
    if (open[custom->index]) continue;
    open[custom->index] = true;
    stack.push_back({&info.custom_types[custom->index], 0, custom->index});
  }
  return out;
}

void guard_failed(BuiltinFunction f, std::string_view check) {
  std::string detail(name(f));
  detail += ' ';
  detail += check;
  base::internal_error(detail);
}

void missing_argument(BuiltinFunction f, size_t i) {
  base::internal_error(std::string(name(f)) + " without argument " + std::to_string(i));
}

void wrong_kind(BuiltinFunction f, std::string_view check) {
  std::string detail(name(f));
  detail += ' ';
  detail += check;
  base::unassigned_internal_error(detail);
}

void expect_args(BuiltinFunction f, const Args& args, size_t count) {
  if (args.size() != count) {
    guard_failed(f, "without " + std::to_string(count) + (count == 1 ? " arg" : " args"));
  }
}

}  // namespace script::builtins
