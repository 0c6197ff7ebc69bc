// The value of a compile-time macro, which a parsed macro statement holds,
// and why a macro failed. Expanding one runs another script; the
// whole-script entry hands the parser what does that (parse::File::macros).
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "base/result.h"
#include "script/val_data.h"

namespace parse {
class File;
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
    std::string error;  // the macro script's error, printed
  };
  struct UnknownMacroType {
    std::string word;
  };
  struct NotSafeToShare {};
  // Variants added by this implementation come after the three above.
  struct NotAvailable {};    // a parse that was given no expander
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

// Expands the macro at `file`, positioned just after "!(": on success it is
// left just after the macro's closing bracket.
struct MacroExpander {
  std::function<base::Result<Macro, MacroError>(parse::File& file)> expand;
};

}  // namespace script
