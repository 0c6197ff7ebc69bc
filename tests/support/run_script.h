// Test helper: script text through the parser's block reader, the compiler
// and the interpreter, with what each step said.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/code_runnable.h"
#include "script/global_info.h"
#include "script/val_data.h"

namespace velk_test {

struct CompiledScript {
  std::optional<script::RScript> script;  // absent when parsing or compiling failed
  std::string error;     // the parse error, or the compile error printed with the tables
  std::string warnings;  // everything written to standard error while compiling
};

// Parses `text` as the body of a main function `args: [string ...]` and
// compiles it with `info` (a fresh table by default).
CompiledScript compile_script(std::string_view text,
                              script::GlobalScriptInfo info = script::GlobalScriptInfo());

struct RunResult {
  std::string value;   // the final value printed with the tables, or the error text
  std::string output;  // standard error while compiling and running
  bool compiled = false;
};

// Compiles and runs `text` with `args`.
RunResult run_script(std::string_view text, std::vector<std::string> args = {});

// Just the printed value (or error text) of running `text`.
std::string script_value(std::string_view text, std::vector<std::string> args = {});

// A script and the printed value (or error text) it should give.
struct ScriptCase {
  const char* script;
  const char* value;
};

// Expects every case's value; a failure names its script.
void expect_values(const std::vector<ScriptCase>& cases);

}  // namespace velk_test
