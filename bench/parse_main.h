// Benchmark helper: script text parsed as the body of a main function
// `args: [string ...]`, ready to compile.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "parse/file.h"
#include "parse/parse/parse.h"
#include "script/code_parsed.h"

inline script::SFunction parse_main(const std::string& text) {
  parse::File file(text, "");
  auto block = parse::parse_block_advanced(file, {.single_statement = false, .close_on_eof = true});
  script::SFunction main;
  main.inputs.emplace_back(
      "args", script::VType(script::VSingleType::List{script::VType(script::VSingleType::String{})}));
  main.block = std::move(*block);
  return main;
}
