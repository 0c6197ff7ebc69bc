// The script-wide tables: libraries, library functions, enum variants,
// custom types and the count of variable slots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "script/val_type.h"

namespace libs {
class Lib;
}

namespace script {

struct GlobalScriptInfo {
  // Started libraries in header order; a library's place is its index.
  std::vector<std::unique_ptr<libs::Lib>> libs;
  // Function name -> (library index, function index within that library).
  std::map<std::string, std::pair<uint64_t, uint64_t>> lib_fns;
  EnumVariantTable enum_variants;
  std::map<std::string, uint64_t> custom_type_names;
  std::vector<VType> custom_types;
  uint64_t var_count = 0;
  // Per slot: some function body names the variable, or a reference to it
  // is taken, so its cells may be reached from other threads than the main
  // one. The others are named by the main body alone.
  std::vector<bool> slots_beyond_main;

  // The default table: "Err" is enum variant 0.
  GlobalScriptInfo();
  GlobalScriptInfo(GlobalScriptInfo&&) noexcept;
  GlobalScriptInfo& operator=(GlobalScriptInfo&&) noexcept;
  ~GlobalScriptInfo();  // releases the libraries

  // Number to name: the first entry with that value, if any.
  const std::string* enum_variant_name(uint64_t number) const;
  const std::string* custom_type_name(uint64_t index) const;
  // The declared type of custom type `index`; an index without a declaration
  // is an internal-error stop.
  const VType& custom_type(uint64_t index) const;
  // Hands out the next variable slot.
  uint64_t new_slot() { return var_count++; }
  void reach_beyond_main(uint64_t slot) {
    if (slot >= slots_beyond_main.size()) slots_beyond_main.resize(slot + 1);
    slots_beyond_main[slot] = true;
  }
  bool main_only_slot(uint64_t slot) const {
    return slot >= slots_beyond_main.size() || !slots_beyond_main[slot];
  }
};

// Stops with "custom types nested too deeply" once `depth` expansions are
// already under way.
void check_custom_type_depth(size_t depth);

// Shared, read-only handle to a script's tables.
using GSInfo = std::shared_ptr<const GlobalScriptInfo>;

}  // namespace script
