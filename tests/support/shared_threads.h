// Test helper: while one lives, values and cells are handled as when a
// script thread runs (counts atomic, cells locked), for tests that share
// them with threads of their own. Hold it until those threads are joined.
#pragma once

#include "script/val_data.h"

namespace velk_test {

class SharedWithThreads {
 public:
  SharedWithThreads() { script::note_script_thread_start(); }
  ~SharedWithThreads() { script::note_script_thread_end(); }
  SharedWithThreads(const SharedWithThreads&) = delete;
  SharedWithThreads& operator=(const SharedWithThreads&) = delete;
};

}  // namespace velk_test
