// The runnable tree as text, for tests that check which runner the
// compiler chose: one node per line, indented two spaces a level, with its
// kind (a built-in call also with the built-in's name), in brackets the
// name of the runner that runs it, ", test" when it also gives its value
// as a bool to an `if`, and "assigned" for an assignment, with the
// references it assigns through:
//
//   For [for]
//     Value [value]
//     BuiltinFunctionCall add [update add(read, read)] assigned
//       Variable [read]
//       Variable [read]
#pragma once

#include <string>

#include "script/code_runnable.h"

namespace script {

// Every statement of `block`, each followed by its sub-statements.
std::string dump_tree(const RBlock& block);

}  // namespace script
