// The whole-script entry: header lines, the main body, the start of the
// libraries and the compile; and the errors a script can fail with before
// it runs.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "libs/lib.h"
#include "parse/file.h"
#include "parse/parse/parse.h"
#include "script/code_runnable.h"
#include "script/global_info.h"
#include "script/to_runnable.h"

namespace parse {

struct CannotFindPathForLibrary {
  std::string path;  // as written after "lib "
  void fmt(std::string& out) const;
};

struct UnableToLoadLibrary {
  std::string name;  // the program path, invalid bytes replaced
  libs::LaunchError error;
  void fmt(std::string& out) const;
};

struct ScriptError {
  // Declaration order is the tag.
  std::variant<CannotFindPathForLibrary, ParseError, UnableToLoadLibrary, script::ToRunnableError> v;

  // Without a source excerpt and without type names.
  void fmt(std::string& out) const;
  std::string to_string() const;
};

// Prints a ScriptError with its source (an excerpt under a parse error) and
// the script's tables (type names in compile errors). Borrows all three.
struct ScriptErrorWithFileAndInfo {
  const ScriptError& error;
  const File& file;
  const script::GlobalScriptInfo& info;

  void fmt(std::string& out) const;
  std::string to_string() const;
};

using ParseOutcome = base::Result<script::RScript, std::pair<ScriptError, script::GSInfo>>;

// What expands the compile-time macro: the macro's script runs through
// `parse` below. `parse` hands it to the file it reads; a caller that
// parses a file in another way may hand it too.
const script::MacroExpander& macro_expander();

// Reads the `lib` header lines, parses the rest as the body of the main
// function (whose one input is `args`, a list of strings), starts the
// libraries in header order and compiles. On failure the tables come back
// with the error, for printing; libraries started by then are released,
// except after a compile error, where the returned tables hold them.
ParseOutcome parse(File& file);

}  // namespace parse
