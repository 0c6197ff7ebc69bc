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

}  // namespace script
