// Blocks, function definitions and string literals.
#include <string>

#include "base/fatal.h"
#include "parse/parse/parse.h"

namespace parse {

using script::SBlock;
using script::SFunction;

// Errors found here have the same start and end, the current position, so an excerpt shows one
// caret. A bracket whose option is off is not treated as an end and goes to `parse_statement_adv`
// like other input.
Result<SBlock, ParseError> parse_block_advanced(File& file, const BlockOptions& options) {
  const auto& [single_statement, close_on_curly, close_on_eof, close_on_round] = options;
  file.skip_whitespaces();
  bool single;
  if (single_statement) {
    single = *single_statement;
  } else if (file.peek() == U'{') {
    file.next();
    single = false;
  } else {
    single = true;
  }
  SBlock block;
  while (true) {
    file.skip_whitespaces();
    auto c = file.peek();
    if (!c) {
      // Holds for a single-statement block too, so blank text gives an empty block instead of an
      // error.
      if (close_on_eof) return block;
      return ParseError::make(ParseErrors::EofInBlockBeforeStatement{}, file.pos, file.pos);
    }
    if (*c == U')' && close_on_round) {
      // A single-statement block returns after its first statement, so reaching this point means
      // that it has none yet.
      if (single) {
        return ParseError::make(ParseErrors::ClosingRoundBracketBeforeAnyStatement{}, file.pos,
                                file.pos);
      }
      file.next();
      return block;
    }
    if (*c == U'}' && close_on_curly) {
      if (single) {
        return ParseError::make(ParseErrors::ClosingCurlyBracketBeforeAnyStatement{}, file.pos,
                                file.pos);
      }
      file.next();
      return block;
    }
    auto statement = parse_statement_adv(file, false);
    if (!statement.ok()) return std::move(statement).error();
    block.statements.push_back(std::move(*statement));
    // Checked before the `single` return, so that a ")" directly after a lone statement is read
    // here and not left to the caller. The white space between them has already been read with the
    // statement.
    if (close_on_round && file.peek() == U')') {
      file.next();
      return block;
    }
    if (single) return block;
  }
}

// Parameters are name and type pairs with no separator but white space, as in "(a T b U)"; the
// list ends when the type parser reports that it read the ")".
Result<SFunction, ParseError> parse_function(File& file, FilePosition start) {
  SFunction function;
  file.skip_whitespaces();
  if (file.peek() == U')') {
    file.next();
  } else {
    while (true) {
      std::string name;
      while (true) {
        auto c = file.next();
        if (!c) {
          // The text ends with a line feed, which would end a name already begun, so the end is
          // met here only where a new name should start.
          auto error = ParseError::make(ParseErrors::EofInFunctionArgName{}, file.last_pos, file.pos);
          error.context.push_back({"the function", {{start, file.pos}}});
          return error;
        }
        if (is_white_space(*c)) break;
        append_utf8(name, *c);
      }
      auto type = parse_type_adv(file, true);
      if (!type.ok()) return std::move(type).error();
      auto& read = *type;
      function.inputs.emplace_back(std::move(name), std::move(read.type));
      if (read.closed) break;
    }
  }
  // With `single_statement` absent, the braces are optional: without a "{" the body is exactly one
  // statement.
  auto body =
      parse_block_advanced(file, {.single_statement = std::nullopt, .close_on_curly = true});
  if (!body.ok()) return std::move(body).error();
  function.block = std::move(*body);
  return function;
}

Result<std::string, ParseError> parse_string(File& file) {
  // Errors point from just after the opening quote, so an unclosed string is reported where it
  // starts and not only at the end of the text.
  FilePosition begin = file.pos;
  std::string text;
  while (true) {
    auto c = file.next();
    if (!c) return ParseError::make(ParseErrors::EofInString{}, begin, file.pos);
    if (*c == U'"') return text;
    if (*c != U'\\') {
      append_utf8(text, *c);
      continue;
    }
    auto d = file.next();
    if (!d) return ParseError::make(ParseErrors::EofInString{}, begin, file.pos);
    switch (*d) {
      case U'"': text += '"'; break;
      case U'\\': text += '\\'; break;
      case U'n': text += '\n'; break;
      case U't': text += '\t'; break;
      // An unknown escape is no error: "\q" yields "q" and a warning on stderr.
      default: {
        append_utf8(text, *d);
        std::string shown;
        append_utf8(shown, *d);
        base::write_stderr("Warn: Weird char escape \"\\" + shown + "\", will be replaced with \"" +
                           shown + "\".\n");
      }
    }
  }
}

// Leaves the delimiter unread, so the caller can see whether a ")" follows. Called on white space
// it returns an empty text without moving; a caller that loops must skip white space first.
std::string parse_string_val(File& file) {
  if (file.peek() == U'"') {
    file.next();
    auto text = parse_string(file);
    // The parse error is dropped, so the caller cannot tell an unclosed literal from "".
    if (text.ok()) return std::move(text).value();
    return {};
  }
  std::string text;
  while (true) {
    auto c = file.next();
    if (!c) return text;
    if (is_white_space(*c) || *c == U')') {
      file.unread();
      return text;
    }
    append_utf8(text, *c);
  }
}

}  // namespace parse
