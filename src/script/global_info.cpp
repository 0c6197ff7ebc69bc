#include "script/global_info.h"

#include <string>

#include "libs/lib.h"
#include "base/fatal.h"

namespace script {

GlobalScriptInfo::GlobalScriptInfo() { enum_variants.emplace("Err", 0); }
GlobalScriptInfo::GlobalScriptInfo(GlobalScriptInfo&&) noexcept = default;
GlobalScriptInfo& GlobalScriptInfo::operator=(GlobalScriptInfo&&) noexcept = default;
GlobalScriptInfo::~GlobalScriptInfo() = default;

const std::string* GlobalScriptInfo::enum_variant_name(uint64_t number) const {
  for (const auto& [name, n] : enum_variants)
    if (n == number) return &name;
  return nullptr;
}

const std::string* GlobalScriptInfo::custom_type_name(uint64_t index) const {
  for (const auto& [name, i] : custom_type_names)
    if (i == index) return &name;
  return nullptr;
}

const VType& GlobalScriptInfo::custom_type(uint64_t index) const {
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
