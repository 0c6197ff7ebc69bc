/*
 * Turns a compile-time macro, or the reason one failed, into text. A macro prints as a keyword and
 * its value, while an error's message is chosen by the alternative it holds.
 */
#include "script/code_macro/macro.h"

namespace script {

void Macro::fmtgs(std::string& out) const {
  const auto& s = std::get<StaticVelk>(v);
  // The enclosing "!(" and ")" are left to the statement printer.
  out += "velk ";
  s.value.fmtgs(out);
}

std::string MacroError::to_string() const {
  struct Visitor {
    std::string operator()(const StatementError& e) const {
      return "error in velk statement argument: " + e.error;
    }
    std::string operator()(const UnknownMacroType& u) const {
      return "unknown macro type '" + u.word + "', try velk-include or velk-static.";
    }
    std::string operator()(const NotSafeToShare&) const {
      return "static value cannot safely be shared (cannot use value returned by velk-static in "
             "your code - maybe it was a reference, an enum, ...)";
    }
    std::string operator()(const NotAvailable&) const {
      return "the compile-time macro is not available here";
    }
    std::string operator()(const EofInArguments&) const {
      return "found EOF in the arguments of a macro before its closing round bracket.";
    }
    // The message leaves out the path, which callers can still read from the error.
    std::string operator()(const FileNotFound&) const {
      return "can't include velk code because no file was found at that path";
    }
    std::string operator()(const FileUnreadable&) const {
      return "can't include velk code because the file could not be read";
    }
  };
  // std::visit needs an overload for each alternative, so a new kind of error without a message
  // does not compile.
  return std::visit(Visitor{}, v);
}

}  // namespace script
