// One input's work in a fuzz target. Fuzz builds turn fatal stops into
// thrown `ScriptThreadStop`s (see base/fatal.cpp), and a deliberate stop is
// an answer to the input, as is running out of memory (the plugin answers
// std::bad_alloc with a stop too). An internal error reached by input is a
// fault: it traps where it is reached, so the fuzzer keeps the input as a
// crash. Scripts that the work runs (a script's run, a macro's) share one
// bounded run per input (base/step_bound.h), whose threads have all ended
// when the work returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "base/step_bound.h"
#include "base/utf8.h"

// The input as the text of a script: invalid UTF-8 becomes U+FFFD.
inline std::string input_text(const uint8_t* data, size_t size) {
  return base::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Steps of one input's run: enough for the loops of real scripts, few
// enough that a script that never ends costs well under a second.
inline constexpr int64_t kFuzzRunSteps = 10000;

template <typename Work>
void run_guarded(Work&& work) {
  base::begin_bounded_run(kFuzzRunSteps);
  try {
    work();
  } catch (const base::ScriptThreadStop&) {
  } catch (const std::bad_alloc&) {
  }
  base::end_bounded_run();
}
