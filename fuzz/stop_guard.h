// Fuzz builds turn fatal stops into thrown `ScriptThreadStop`s (see
// script/fatal.cpp). A deliberate stop is an answer to the input; an internal
// error reached by input is a fault, so it traps and the fuzzer keeps the
// input as a crash.
#pragma once

#include "script/fatal.h"

template <typename Work>
void run_guarded(Work&& work) {
  try {
    work();
  } catch (const script::ScriptThreadStop& stop) {
    if (stop.message.starts_with("internal error")) __builtin_trap();
  }
}
