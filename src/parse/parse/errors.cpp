// Printing of parse errors.
#include "parse/parse/errors.h"

#include <string>

namespace parse {
namespace {

// Appends the message for one kind of error, without a line feed. It holds references only, so it
// must not outlive the `fmt_custom` call that creates it; a new kind in the variant needs an
// overload here, or the visit does not compile.
struct MessagePrinter {
  std::string& out;
  const ParseError& error;
  const File* file;

  void operator()(const ParseErrors::StatementCannotStartWith& e) {
    out += "statements cannot start with the ";
    append_utf8(out, e.c);
    out += " character.";
  }
  void operator()(const ParseErrors::ClosingRoundBracketBeforeAnyStatement&) {
    out += "closing round bracket in single-statement block before any statement";
  }
  void operator()(const ParseErrors::ClosingCurlyBracketBeforeAnyStatement&) {
    out += "closing curly bracket in single-statement block before any statement.";
  }
  void operator()(const ParseErrors::EofInBlockBeforeStatement&) {
    out += "found EOF in block before any statement or closing curly bracket was found.";
  }
  void operator()(const ParseErrors::EofInString&) { out += "found EOF in string literal."; }
  void operator()(const ParseErrors::EofInStatement&) { out += "found EOF in statement."; }
  void operator()(const ParseErrors::EofInFunctionArgName&) {
    out += "found EOF in the name of the function's argument.";
  }
  void operator()(const ParseErrors::EofInType&) { out += "found EOF in type."; }
  void operator()(const ParseErrors::EofInsteadOfType&) {
    out += "expected type, found EOF instead.";
  }
  void operator()(const ParseErrors::InvalidType& e) {
    out += '"';
    out += e.name;
    out += "\" is not a type.";
  }
  void operator()(const ParseErrors::CannotUseFixedIndexingWithThisType& e) {
    out += "cannot use fixed-indexing with type ";
    for (size_t i = 0; i < e.types.size(); ++i) {
      if (i > 0) out += '/';
      // `info` is null in errors built by `ParseError::make`, so the formatter gets a null pointer
      // unless someone has filled the tables in since.
      e.types[i].fmtgs(out, error.info.get());
    }
    out += '.';
  }
  void operator()(const ParseErrors::CannotWrapWithThisStatement& e) {
    out += "cannot wrap with this kind of statement: ";
    e.statement->fmtgs(out, error.info.get());
    out += '.';
  }
  void operator()(const ParseErrors::ErrorParsingFunctionArgs& e) {
    out += "error parsing function args: ";
    // Recursion: the inner error prints its message, location and context here, using its own
    // `info`, and the outer location follows after all of that. Passing `file` on lets the inner
    // error show its excerpt too.
    e.error->fmt_custom(out, file);
  }
  void operator()(const ParseErrors::ErrorInMacro& e) {
    out += "error in macro: ";
    out += e.error.to_string();
  }
  void operator()(const ParseErrors::NestingTooDeep&) {
    out += "statements or types are nested too deeply (more than ";
    out += std::to_string(kMaxSourceNesting);
    out += " levels).";
  }
  void operator()(const ParseErrors::FunctionTypeTooLarge&) {
    out += "function type has too many signatures.";
  }
};

// The excerpt of one line with carets under [from, to].
void write_excerpt(std::string& out, const File& file, const FilePosition& from,
                   const FilePosition& to) {
  out += "    ";
  out += file.line_text(from.line);
  out += "\n    ";
  // One space per character before the error lines the carets up, since both lines share the same
  // four-space indent and columns count from 0.
  out.append(from.column, ' ');
  // The end column is included: columns 4 to 6 give three carets, equal columns one. The
  // comparison keeps the unsigned subtraction from wrapping to a huge count when the end lies
  // before the start.
  uint64_t carets = to.column >= from.column ? to.column - from.column + 1 : 1;
  out.append(carets, '^');
  out += " here";
}

}  // namespace

// Appends to `out` instead of returning a string, so that a nested error can print into the middle
// of its parent's message.
void ParseError::fmt_custom(std::string& out, const File* file) const {
  std::visit(MessagePrinter{out, *this, file}, err.v);
  out += '\n';
  if (location_end) {
    out += "  from " + location.fmt() + " to " + location_end->fmt() + "\n";
    // The carets fit under one line only, so a range that spans lines gets just its two positions.
    // An error without an end gets no excerpt, even when a file is given.
    if (file && location.line == location_end->line) {
      write_excerpt(out, *file, location, *location_end);
    }
  } else {
    out += "  at " + location.fmt() + "\n";
  }
  // Context positions are printed as numbers only, never with an excerpt.
  for (const auto& entry : context) {
    out += "  " + entry.text + "\n";
    if (entry.position) {
      const auto& [at, end] = *entry.position;
      if (end) {
        out += "    from " + at.fmt() + " to " + end->fmt() + "\n";
      } else {
        out += "    at " + at.fmt() + "\n";
      }
    }
  }
}

// With a null `file` the result is the same text without the source excerpts.
std::string ParseError::to_string(const File* file) const {
  std::string out;
  fmt_custom(out, file);
  return out;
}

}  // namespace parse
