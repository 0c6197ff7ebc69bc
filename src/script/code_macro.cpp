/*
 * Prints macros and macro errors as text, and supplies a parse_macro that refuses every macro with
 * NotAvailable, without reading from the file it is given.
 */
#include "script/code_macro.h"

namespace script {

void Macro::fmtgs(std::string& out) const {
  const auto& s = std::get<StaticVelk>(v);
  out += "velk ";
  s.value.fmtgs(out);
}

std::string MacroError::to_string() const {
  struct Visitor {
    // The message is fixed: the error held inside is not printed.
    std::string operator()(const StatementError&) const {
      return "error in velk statement argument";
    }
    std::string operator()(const UnknownMacroType& u) const {
      return "unknown macro type '" + u.word + "', try velk-include or velk-static.";
    }
    std::string operator()(const NotSafeToShare&) const {
      return "static value cannot safely be shared (cannot use value returned by velk-static in "
             "your code - maybe it was a reference, an enum, ...)";
    }
    std::string operator()(const NotAvailable&) const {
      return "the compile-time macro is not available in this build";
    }
  };
  return std::visit(Visitor{}, v);
}

}  // namespace script

namespace script::code_macro {

// The parameter is unnamed because nothing is parsed, so the file's position stays where the
// caller left it.
std::variant<Macro, MacroError> parse_macro(parse::File&) { return MacroError{MacroError::NotAvailable{}}; }

}  // namespace script::code_macro
