// The parser: statements, blocks, function definitions and string literals,
// read straight from a `File` by recursive descent (no tokenizer) into the
// parsed tree; types through the type reader (parse/parse/types.h).
#pragma once

#include <optional>
#include <string>

#include "parse/file.h"
#include "parse/parse/errors.h"
#include "parse/parse/types.h"
#include "script/code_parsed.h"

namespace parse {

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

}  // namespace parse
