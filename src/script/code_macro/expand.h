// Expanding the compile-time macro: runs another script while parsing and
// embeds its value as a constant.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "script/code_macro/macro.h"
#include "script/code_runnable.h"

namespace parse {
class File;
}

namespace script::code_macro {

// `file` is positioned just after "!(". On success it is left just after the
// macro's closing bracket. The macro's script runs here, with its own tables
// and libraries, which are released before this returns. A value holding a
// function is refused like any other value that cannot leave its script: the
// function would use that script's slots, variant numbers and libraries; so
// is a list whose element type names that script's variant numbers.
//
// `run_script` parses and compiles a whole script from a file (the
// whole-script entry, which hands this down), or gives its error printed.
using ScriptPipeline = std::function<base::Result<RScript, std::string>(parse::File& file)>;
base::Result<Macro, MacroError> expand(parse::File& file, const ScriptPipeline& run_script);

}  // namespace script::code_macro
