// The compile-time macro: runs another script while parsing and embeds its
// value as a constant.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "base/result.h"
#include "script/val_data.h"

namespace parse {
class File;
struct ScriptError;
}

namespace script {

struct Macro {
  struct StaticVelk {
    VData value;
  };
  std::variant<StaticVelk> v;

  // "velk " and the value printed without tables.
  void fmtgs(std::string& out) const;
};

struct MacroError {
  struct StatementError {
    std::shared_ptr<parse::ScriptError> error;
  };
  struct UnknownMacroType {
    std::string word;
  };
  struct NotSafeToShare {};
  // Variants added by this implementation come after the three above.
  struct NotAvailable {};  // a build without the macro (the fuzzing build)
  struct EofInArguments {};  // the text ended before the closing ")"
  struct FileNotFound {
    std::string path;
  };
  struct FileUnreadable {
    std::string path;
  };

  std::variant<StatementError, UnknownMacroType, NotSafeToShare, NotAvailable, EofInArguments,
               FileNotFound, FileUnreadable>
      v;

  std::string to_string() const;
};

}  // namespace script

namespace script::code_macro {

// `file` is positioned just after "!(". On success it is left just after the
// macro's closing bracket. The macro's script runs here, with its own tables
// and libraries, which are released before this returns. A value holding a
// function is refused like any other value that cannot leave its script: the
// function would use that script's slots, variant numbers and libraries; so
// is a list whose element type names that script's variant numbers.
base::Result<Macro, MacroError> parse_macro(parse::File& file);

}  // namespace script::code_macro
