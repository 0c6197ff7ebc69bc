// Fuzz builds turn fatal stops into thrown `ScriptThreadStop`s (see
// script/fatal.cpp), and a deliberate stop is an answer to the input. An
// internal error reached by input is a fault: it traps where it is reached,
// so the fuzzer keeps the input as a crash.
#pragma once

#include "script/fatal.h"

template <typename Work>
void run_guarded(Work&& work) {
  try {
    work();
  } catch (const script::ScriptThreadStop&) {
  }
}
