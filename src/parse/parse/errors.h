// Parse errors: their kinds, positions and context lines, and the bound on
// the nesting of what is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/limits.h"
#include "base/result.h"
#include "parse/file.h"
#include "script/code_macro/macro.h"
#include "script/code_parsed.h"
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

  using Variant =
      std::variant<StatementCannotStartWith, ClosingRoundBracketBeforeAnyStatement,
                   ClosingCurlyBracketBeforeAnyStatement, EofInBlockBeforeStatement, EofInString,
                   EofInStatement, EofInFunctionArgName, EofInType, EofInsteadOfType, InvalidType,
                   CannotUseFixedIndexingWithThisType, CannotWrapWithThisStatement,
                   ErrorParsingFunctionArgs, ErrorInMacro, NestingTooDeep, FunctionTypeTooLarge>;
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
  std::shared_ptr<const script::TypeTables> info;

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

}  // namespace parse
