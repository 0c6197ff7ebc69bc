// Guards the native stack of the recursive walks over scripts: script
// functions can recurse without bound (through function values), and chains
// of custom types can be as long as a script is. A walk that gets close to
// the end of its thread's stack stops with a clear message instead of
// overflowing it.
#pragma once

#include <string_view>

namespace script {

// Stops the run ("stack overflow: " and `what`) when the calling thread has
// less than a safe margin of stack left.
void check_stack(std::string_view what = "too many nested calls");

// Called by the entry point on the main thread, before any script runs: the
// guard then takes that thread's stack from its resource limit instead of the
// thread's attributes, which on the main thread cost a read of the process's
// whole memory map. Threads that never call it ask for their attributes on
// their first check.
void note_main_stack();

}  // namespace script
