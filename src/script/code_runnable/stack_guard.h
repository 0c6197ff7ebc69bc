// Guards the native stack of the tree-walking interpreter: script functions
// can recurse without bound (through function values), and each level costs
// native frames. A run that gets close to the end of its thread's stack
// stops with a clear message instead of overflowing it.
#pragma once

namespace script::code_runnable {

// Stops the run ("stack overflow: too many nested calls") when the calling
// thread has less than a safe margin of stack left.
void check_stack();

}  // namespace script::code_runnable
