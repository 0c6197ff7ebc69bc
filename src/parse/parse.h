// The parser: statements, blocks, functions, string literals and types, read
// straight from a `File` by recursive descent (no tokenizer), and the parse
// errors it reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "parse/file.h"
#include "script/code_macro/macro.h"
#include "script/code_parsed.h"
#include "script/global_info.h"
#include "base/limits.h"
#include "base/result.h"
#include "script/val_type.h"

namespace parse {

struct ParseError;

// The kinds of parse error; declaration order is the kind's number.
struct ParseErrors {
  struct StatementCannotStartWith {
    char32_t c;
  };
  struct ClosingRoundBracketBeforeAnyStatement {};
  struct ClosingCurlyBracketBeforeAnyStatement {};
  struct EofInBlockBeforeStatement {};
  struct EofInString {};
  struct EofInStatement {};
  struct EofInFunctionArgName {};
  struct EofInType {};
  struct EofInsteadOfType {};
  struct InvalidType {
    std::string name;
  };
  struct CannotUseFixedIndexingWithThisType {
    std::vector<script::VSingleType> types;
  };
  struct CannotWrapWithThisStatement {
    script::Box<script::SStatementEnum> statement;
  };
  struct ErrorParsingFunctionArgs {
    script::Box<ParseError> error;
  };
  struct ErrorInMacro {
    script::MacroError error;
  };
  // Kinds of this implementation, after the fourteen above.
  // Statements or types nested deeper than kMaxSourceNesting levels.
  struct NestingTooDeep {};
  // A function type whose signatures would exceed kMaxSignatureNodes.
  struct FunctionTypeTooLarge {};

  using Variant = std::variant<StatementCannotStartWith, ClosingRoundBracketBeforeAnyStatement,
                               ClosingCurlyBracketBeforeAnyStatement, EofInBlockBeforeStatement,
                               EofInString, EofInStatement, EofInFunctionArgName, EofInType,
                               EofInsteadOfType, InvalidType, CannotUseFixedIndexingWithThisType,
                               CannotWrapWithThisStatement, ErrorParsingFunctionArgs, ErrorInMacro,
                               NestingTooDeep, FunctionTypeTooLarge>;
  Variant v;
};

using base::kMaxSignatureNodes;  // base/limits.h
using base::kMaxSourceNesting;

// A further line printed after an error's location, optionally positioned.
struct ParseErrorContext {
  std::string text;
  std::optional<std::pair<FilePosition, std::optional<FilePosition>>> position;
};

struct ParseError {
  ParseErrors err;
  FilePosition location;
  std::optional<FilePosition> location_end;
  std::vector<ParseErrorContext> context;
  // Tables used only to print types and statements by name; the parser
  // leaves it empty.
  script::GSInfo info;

  static ParseError make(ParseErrors::Variant kind, FilePosition location,
                         std::optional<FilePosition> end = std::nullopt) {
    return ParseError{ParseErrors{std::move(kind)}, location, end, {}, nullptr};
  }

  // The message, the location lines, with `file` a one-line source excerpt
  // with carets, then the context lines.
  void fmt_custom(std::string& out, const File* file) const;
  std::string to_string(const File* file = nullptr) const;
};

using base::Result;

// Counts one level of nesting on `file` while it lives.
class SourceNestingGuard {
 public:
  explicit SourceNestingGuard(File& file) : file_(file) {
    ++file_.depth;
    if (file_.depth > file_.peak) file_.peak = file_.depth;
  }
  ~SourceNestingGuard() { --file_.depth; }
  SourceNestingGuard(const SourceNestingGuard&) = delete;
  SourceNestingGuard& operator=(const SourceNestingGuard&) = delete;

  // The error to return when the level is beyond kMaxSourceNesting, if it is.
  std::optional<ParseError> check() const {
    if (file_.depth <= kMaxSourceNesting) return std::nullopt;
    return ParseError::make(ParseErrors::NestingTooDeep{}, file_.pos);
  }

 private:
  File& file_;
};

// ---- Statements, blocks, functions, strings ----

// One statement at the current position, with the white space after it.
// `in_chain`: the statement is a link of a dot chain, so no chain follows.
Result<script::SStatement, ParseError> parse_statement_adv(File& file, bool in_chain);

// How a block is read: how many statements it holds and what ends it.
struct BlockOptions {
  // Absent: a braced block when the next character is "{", otherwise one
  // statement; true: one statement; false: any number.
  std::optional<bool> single_statement;
  // Which brackets, or the end of the text, end the block; a closing
  // bracket is read.
  bool close_on_curly = false;
  bool close_on_eof = false;
  bool close_on_round = false;
};

// A sequence of statements, read as `options` say.
Result<script::SBlock, ParseError> parse_block_advanced(File& file, const BlockOptions& options);

// The parameter list after "(" and the body; `start` is where the defining
// statement starts.
Result<script::SFunction, ParseError> parse_function(File& file, FilePosition start);

// The rest of a string literal, after its opening double quote.
Result<std::string, ParseError> parse_string(File& file);

// One word of the macro: a quoted literal (empty if it fails) or the text
// up to white space or ")".
std::string parse_string_val(File& file);

// ---- Types ----

struct TypeRead {
  script::VType type;
  bool closed = false;  // a ")" that ended the type has been read
};

struct SingleTypeRead {
  script::VSingleType type;
  bool closed = false;
};

// A whole type ("/"-separated alternatives). `in_args`: a ")" that follows a
// name closes an enclosing list and is read.
Result<TypeRead, ParseError> parse_type_adv(File& file, bool in_args);
Result<SingleTypeRead, ParseError> parse_single_type_adv(File& file, bool in_args);

// The argument lists of the signatures of one function-type group: one
// alternative of each argument type, the first varying slowest.
std::vector<std::vector<script::VSingleType>> get_all_single_types(
    const std::vector<script::VType>& args);

}  // namespace parse
