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
#include "script/val_data.h"
#include "script/val_type.h"

namespace libs {
class Lib;
}

namespace script {

// The script-wide tables: the type tables, and the libraries, their
// functions and the variable slots.
struct GlobalScriptInfo : TypeTables {
  // Started libraries in header order; a library's place is its index.
  std::vector<std::unique_ptr<libs::Lib>> libs;
  // Function name -> (library index, function index within that library).
  std::map<std::string, std::pair<uint64_t, uint64_t>> lib_fns;
  uint64_t var_count = 0;
  // Per slot: some function body names the variable, or a reference to it
  // is taken, so its cells may be reached from other threads than the main
  // one. The others are named by the main body alone.
  std::vector<bool> slots_beyond_main;

  GlobalScriptInfo();
  GlobalScriptInfo(GlobalScriptInfo&&) noexcept;
  GlobalScriptInfo& operator=(GlobalScriptInfo&&) noexcept;
  ~GlobalScriptInfo();  // releases the libraries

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

}  // namespace script
