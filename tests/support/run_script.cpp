/*
 * Takes script text through the block reader, the compiler and the interpreter inside the test
 * process, returning parse and compile errors as text. run_script builds on compile_script,
 * script_value on run_script and expect_values on script_value. Standard error is captured once
 * for compiling and once for running, and the first capture must end before the second begins.
 */
#include "support/run_script.h"

#include <gtest/gtest.h>

#include "parse/file.h"
#include "parse/parse/parse.h"
#include "parse/script.h"
#include "script/code_parsed.h"
#include "script/to_runnable.h"

namespace velk_test {

CompiledScript compile_script(std::string_view text, script::GlobalScriptInfo info) {
  CompiledScript out;
  parse::File file(std::string(text), "");
  file.macros = &parse::macro_expander();
  // gtest allows one capture of standard error at a time, so both ways out below must end this
  // one.
  testing::internal::CaptureStderr();
  auto block = parse::parse_block_advanced(file, {.single_statement = false, .close_on_eof = true});
  if (!block.ok()) {
    out.warnings = testing::internal::GetCapturedStderr();
    out.error = block.error().to_string(&file);
    return out;
  }
  script::SFunction main;
  main.inputs.emplace_back(
      "args", script::VType(script::VSingleType::List{script::VType(script::VSingleType::String{})}));
  main.block = std::move(*block);
  auto compiled = script::to_runnable::to_runnable(std::move(main), std::move(info));
  out.warnings = testing::internal::GetCapturedStderr();
  if (!compiled.ok()) {
    out.error = compiled.error().first.to_string(compiled.error().second.get());
  } else {
    out.script = std::move(*compiled);
  }
  return out;
}

RunResult run_script(std::string_view text, std::vector<std::string> args) {
  RunResult r;
  CompiledScript c = compile_script(text);
  // Set before the error return, so a failed compile still reports its warnings.
  r.output = c.warnings;
  if (!c.script) {
    r.value = c.error;
    return r;
  }
  r.compiled = true;
  testing::internal::CaptureStderr();
  script::VData v = c.script->run(std::move(args));
  r.output += testing::internal::GetCapturedStderr();
  r.value = v.to_string(c.script->info.get());
  return r;
}

std::string script_value(std::string_view text, std::vector<std::string> args) {
  return run_script(text, std::move(args)).value;
}

void expect_values(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) EXPECT_EQ(script_value(c.script), c.value) << c.script;
}

}  // namespace velk_test
