// Statements: literals, words (variables, numbers, keywords, calls,
// assignments, enum-variant values), brackets and dot chains.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "base/fatal.h"
#include "base/number_text.h"
#include "parse/parse/parse.h"

namespace parse {

using script::SStatement;
using script::SStatementEnum;
using script::VData;

namespace {

using StatementResult = Result<SStatement, ParseError>;

// A statement as read before its tail; `complete` ones take no tail.
struct Head {
  // The statement as its head form made it; tail may still wrap it in the links of a dot chain.
  SStatement statement;
  // Set only for an enum-variant value, whose inner statement has read its own chain: "a: b.f(c)"
  // puts the whole of b.f(c) inside the variant instead of calling f on the variant.
  bool complete = false;
};
using HeadResult = Result<Head, ParseError>;

StatementResult statement(File& file, bool in_chain);

// Wraps a kind as a head that still takes a tail; the one complete head is built by hand in colon.
HeadResult head(SStatementEnum::Variant kind) {
  return Head{SStatement::make(SStatementEnum{std::move(kind)}), false};
}

// A nested statement; its failure is passed on by the caller.
StatementResult nested(File& file) { return parse_statement_adv(file, false); }

// These characters end a word and stay unread, because the enclosing bracket, block or chain has
// to see them. White space, ":" and "(" also end a word, but statement_head reads those itself.
bool is_word_end(char32_t c) { return c == U')' || c == U'.' || c == U']' || c == U'}'; }

// ---- Numbers ----

bool all_digits(std::string_view s) {
  // Without this an empty run would pass the loop, and a lone "-" or a ".5" would count as a
  // number.
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An optional sign and ASCII digits, within 64 bits.
std::optional<int64_t> read_int(std::string_view word) {
  std::string_view digits = word;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (!all_digits(digits)) return std::nullopt;
  // word[0] is valid here because an empty word has already failed all_digits. A "+" is dropped
  // before the conversion and a "-" is kept: "+5" is converted as "5", "-5" as it stands.
  return base::decimal_int(word[0] == '-' ? word : digits);
}

// Decimal notation only: [sign] digits "." [digits] [(e|E) [sign] digits].
// Values beyond the range of a double become infinity or zero.
std::optional<double> read_float(std::string_view text) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view int_part = rest.substr(0, dot);
  std::string_view after = rest.substr(dot + 1);
  // Without an exponent `e` is npos, and substr(0, npos) then takes all that follows the dot as
  // the fraction.
  size_t e = after.find_first_of("eE");
  std::string_view frac = after.substr(0, e);
  if (!all_digits(int_part)) return std::nullopt;
  // The fraction may be empty, so "1." and "1.e5" are floats, while the digits before the dot are
  // required.
  if (!frac.empty() && !all_digits(frac)) return std::nullopt;
  if (e != std::string_view::npos) {
    std::string_view exp_digits = after.substr(e + 1);
    if (!exp_digits.empty() && (exp_digits[0] == '+' || exp_digits[0] == '-')) {
      exp_digits.remove_prefix(1);
    }
    // An exponent mark needs digits after it: "1.5e" and "1.5e+" are refused, and
    // number_before_dot then falls back to the integer.
    if (!all_digits(exp_digits)) return std::nullopt;
  }
  return base::decimal_float(negative ? text : rest);
}

// ---- Pieces of keyword forms ----

// Characters up to a white space (read as well) or the end of the text.
std::string name_to_whitespace(File& file) {
  // The end of the text is no failure here; the name is what was read so far, and the statement or
  // type read next meets the end and reports it.
  std::string name;
  while (auto c = file.next()) {
    if (is_white_space(*c)) break;
    append_utf8(name, *c);
  }
  return name;
}

// Works on code points, since is_white_space judges whole characters, and encodes only the part
// that is kept. Text of white space alone gives an empty string.
std::string trim(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_white_space(s[b])) ++b;
  while (e > b && is_white_space(s[e - 1])) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) append_utf8(out, s[i]);
  return out;
}

HeadResult keyword_fn(File& file, FilePosition start) {
  file.skip_whitespaces();
  std::u32string name;
  // The name is all text up to "(", so white space inside it stays and only the ends are trimmed:
  // "fn add (" defines "add". The end of the text also leaves the loop, and parse_function then
  // starts there.
  while (auto c = file.next()) {
    if (*c == U'(') break;
    name.push_back(*c);
  }
  auto function = parse_function(file, start);
  if (!function.ok()) return std::move(function).error();
  return head(SStatementEnum::FunctionDefinition{trim(name), std::move(*function)});
}

// Condition and branches are plain statements placed one after the other, with no brackets or
// separators. Each reads its own dot chain, so in "if a b.f()" the call wraps b and not the whole
// if.
HeadResult keyword_if(File& file) {
  auto condition = nested(file);
  if (!condition.ok()) return std::move(condition).error();
  auto then = nested(file);
  if (!then.ok()) return std::move(then).error();
  base::OptionalBox<SStatement> otherwise;
  file.skip_whitespaces();
  // The trailing space is part of the match, so a variable such as "elsewhere" after an if is not
  // taken for its else. An "else" followed by a line break does not match either.
  if (file.rest_starts_with("else ")) {
    for (int i = 0; i < 5; ++i) file.next();
    auto s = nested(file);
    if (!s.ok()) return std::move(s).error();
    otherwise = std::move(*s);
  }
  return head(SStatementEnum::If{std::move(*condition), std::move(*then), std::move(otherwise)});
}

HeadResult keyword_for(File& file) {
  file.skip_whitespaces();
  // The variable is plain text up to white space and is not parsed as a statement: "for x list
  // body" loops over list with x.
  std::string var = name_to_whitespace(file);
  auto container = nested(file);
  if (!container.ok()) return std::move(container).error();
  auto body = nested(file);
  if (!body.ok()) return std::move(body).error();
  return head(SStatementEnum::For{script::Box<std::string>(std::move(var)), std::move(*container),
                                  std::move(*body)});
}

// Takes a body only, with no condition; the "while" keyword comes here as well, after its warning.
HeadResult keyword_loop(File& file) {
  auto body = nested(file);
  if (!body.ok()) return std::move(body).error();
  return head(SStatementEnum::Loop{std::move(*body)});
}

HeadResult keyword_type(File& file) {
  file.skip_whitespaces();
  std::string name = file.collect_to_whitespace();
  auto type = parse_type_adv(file, false);
  if (!type.ok()) return std::move(type).error();
  return head(SStatementEnum::TypeDefinition{std::move(name), std::move(type->type)});
}

// The variable name and the opening brace of a switch or match.
std::string open_cases(File& file, std::string_view keyword) {
  std::string var = name_to_whitespace(file);
  file.skip_whitespaces();
  // The character is read whether or not it is the brace. A different one only causes the warning,
  // and the cases are then read from the character after it.
  if (file.next() != U'{') {
    base::write_stderr(std::string(keyword) +
                       " statements should be followed by { (because they must be closed by }). "
                       "This might lead to errors when parsing, although it isn't fatal.\n");
  }
  return var;
}

// True when the closing brace of the cases has been read.
bool close_cases(File& file) {
  file.skip_whitespaces();
  // Any other character stays unread as the start of the next case. At the end of the text this is
  // false too, so the caller tries another case, and that read fails and ends its loop.
  if (file.peek() != U'}') return false;
  file.next();
  return true;
}

// Cases are pairs of a type and a statement up to "}", as in "switch x { int a string b }", kept
// in source order. `force` is true for "switch!" and is only stored in the tree.
HeadResult keyword_switch(File& file, bool force) {
  SStatementEnum::Switch result{script::Box<std::string>(open_cases(file, "switch")), {}, force};
  while (!close_cases(file)) {
    auto type = parse_type_adv(file, false);
    if (!type.ok()) return std::move(type).error();
    auto action = nested(file);
    if (!action.ok()) return std::move(action).error();
    result.cases.emplace_back(std::move(type->type), std::move(*action));
  }
  return head(std::move(result));
}

// Like keyword_switch, but the first half of each pair is a statement instead of a type.
HeadResult keyword_match(File& file) {
  SStatementEnum::Match result{open_cases(file, "match"), {}};
  while (!close_cases(file)) {
    auto condition = nested(file);
    if (!condition.ok()) return std::move(condition).error();
    auto action = nested(file);
    if (!action.ok()) return std::move(action).error();
    result.arms.emplace_back(std::move(*condition), std::move(*action));
  }
  return head(std::move(result));
}

// The keyword form of `word`, if it is a keyword.
std::optional<HeadResult> keyword(File& file, const std::string& word, FilePosition start) {
  // An empty optional means that the word is no keyword, while a keyword whose form fails gives a
  // filled optional holding the error, so the caller does not go on to read the word as a
  // variable. Only words ended by white space or a word end get here: "if(" is a call to a
  // function named "if".
  if (word == "fn") return keyword_fn(file, start);
  if (word == "if") return keyword_if(file);
  if (word == "for") return keyword_for(file);
  if (word == "loop") return keyword_loop(file);
  if (word == "while") {
    base::write_stderr(
        "Warn: 'while' is now 'loop'. At some point, this will just be an error instead of a "
        "warning.\n");
    return keyword_loop(file);
  }
  if (word == "type") return keyword_type(file);
  if (word == "true") return head(SStatementEnum::Value{VData::boolean(true)});
  if (word == "false") return head(SStatementEnum::Value{VData::boolean(false)});
  if (word == "switch") return keyword_switch(file, false);
  if (word == "switch!") return keyword_switch(file, true);
  if (word == "match") return keyword_match(file);
  return std::nullopt;
}

// ---- Words ----

// The value of an assignment to `word`, with the "=" read (at `after_eq`).
StatementResult assigned_value(File& file, const std::string& word, FilePosition start,
                               FilePosition after_eq) {
  auto value = nested(file);
  if (!value.ok()) {
    // The error keeps its own location; the added line names the variable and spans the text from
    // the start of the statement to the "=".
    value.error().context.push_back(
        {"statement was supposed to be assigned to variable " + word, {{start, after_eq}}});
    return value;
  }
  size_t derefs = word.find_first_not_of('*');
  // For a word made of asterisks only, the count is the whole length and the name is empty.
  // Otherwise the leading asterisks are counted and cut off: "**x = 1" stores the name "x" with 2.
  if (derefs == std::string::npos) derefs = word.size();
  value->output_to = std::make_pair(word.substr(derefs), static_cast<uint64_t>(derefs));
  return value;
}

// After "word:": a typed assignment or an enum-variant value.
HeadResult colon(File& file, const std::string& word, FilePosition start) {
  // Where to return to if this turns out to be an enum-variant value. Type and value look alike up
  // to the "=", so the text is first read as a type and, without a "=", read again as a statement.
  FilePosition after_colon = file.pos;
  // The second colon is optional: "x::int = 5" and "x: int = 5" read the same.
  if (file.peek() == U':') file.next();
  // A failure is held back here, since the text may be a value that is no valid type. It matters
  // only once the "=" has been found.
  auto type = parse_type_adv(file, false);
  file.skip_whitespaces();
  if (file.next() != U'=') {
    file.pos = after_colon;
    auto inner = nested(file);
    if (!inner.ok()) return std::move(inner).error();
    return Head{
        SStatement::make(SStatementEnum{SStatementEnum::EnumVariant{word, std::move(*inner)}}),
        true};
  }
  FilePosition after_eq = file.pos;
  // The value is read before the type's error is looked at, so if both fail, the value's error is
  // the one returned.
  auto value = assigned_value(file, word, start, after_eq);
  if (!value.ok()) return std::move(value).error();
  if (!type.ok()) {
    type.error().context.push_back(
        {"interpreted this as an assignment to a variable with the format "
         "<var>::<var_type> = <statement>",
         {{start, after_eq}}});
    return std::move(type).error();
  }
  return Head{std::move(*value).force_output_type(std::move(type->type)), false};
}

// After "word(": an anonymous function, the macro or a call.
HeadResult open_round(File& file, const std::string& word, FilePosition start) {
  // A statement that opens with "(" is a function without a name; its parameters follow directly.
  if (word.empty()) {
    auto function = parse_function(file, start);
    if (!function.ok()) return std::move(function).error();
    return head(SStatementEnum::FunctionDefinition{std::nullopt, std::move(*function)});
  }
  if (word == "!") {
    // `macros` may be null, which gives a NotAvailable error for the macro instead of a call
    // through the null pointer.
    auto macro = file.macros ? file.macros->expand(file)
                             : base::Result<script::Macro, script::MacroError>(
                                   script::MacroError{script::MacroError::NotAvailable{}});
    if (!macro.ok()) {
      return ParseError::make(ParseErrors::ErrorInMacro{std::move(macro).error()}, start, file.pos);
    }
    return head(SStatementEnum::Macro{std::move(*macro)});
  }
  // Arguments are read like the statements of a block that ends at ")", so they need no commas:
  // "f(a b)" has two.
  auto args = parse_block_advanced(file, {.single_statement = false, .close_on_round = true});
  if (!args.ok()) {
    // The argument's error is boxed whole inside a new one that spans the call from its start to
    // where reading stopped, so nested calls give nested errors.
    return ParseError::make(
        ParseErrors::ErrorParsingFunctionArgs{script::Box<ParseError>(std::move(args).error())},
        start, file.pos);
  }
  return head(SStatementEnum::FunctionCall{word, std::move(args->statements)});
}

// A number word followed by an unread "."; a float when the text after the
// dot completes one, else the integer (and the dot starts a chain).
VData number_before_dot(File& file, const std::string& word, int64_t integer) {
  FilePosition at_dot = file.pos;
  file.next();
  std::string text = word + ".";
  while (auto c = file.next()) {
    // A second "." ends the text as well, so "1.2.3" gives the float 1.2 and leaves ".3" to the
    // chain.
    if (is_white_space(*c) || is_word_end(*c)) {
      file.unread();
      break;
    }
    append_utf8(text, *c);
  }
  if (auto f = read_float(text)) return VData::floating(*f);
  // Goes back to the dot so that tail can read it. For "1.f(2)" the collected text "1.f(2" is no
  // float, so the value is the integer 1 and f becomes a link that wraps it.
  file.pos = at_dot;
  return VData::integer(integer);
}

// A word that ended with white space or before ")", ".", "]" or "}".
HeadResult word_statement(File& file, const std::string& word, char32_t ender, FilePosition start) {
  // Leading white space was skipped before the word began, so an empty word means that the
  // statement opens with one of the word ends, still unread.
  if (word.empty()) {
    return ParseError::make(ParseErrors::StatementCannotStartWith{ender}, file.pos);
  }
  file.skip_whitespaces();
  // Tested before the keywords and numbers, so any word followed by "=" is a variable name, even
  // "if" or "5".
  if (file.peek() == U'=') {
    file.next();
    auto value = assigned_value(file, word, start, file.pos);
    if (!value.ok()) return std::move(value).error();
    return Head{std::move(*value), false};
  }
  if (auto k = keyword(file, word, start)) return std::move(*k);
  if (auto n = read_int(word)) {
    // Only a dot directly after the digits can make a float; in "5 .f()" white space ended the
    // word, so 5 stays an integer and the dot starts a chain.
    VData value = ender == U'.' ? number_before_dot(file, word, *n) : VData::integer(*n);
    return head(SStatementEnum::Value{std::move(value)});
  }
  // "&x" is the variable "x" with the flag set. A number too large for read_int also ends up
  // below, as a variable name.
  if (word[0] == '&') return head(SStatementEnum::Variable{word.substr(1), true});
  return head(SStatementEnum::Variable{word, false});
}

// The closing form decides the kind: "[1 2]" is a tuple and "[1 2 ...]" a list. Both may be empty,
// as "[]" and "[...]".
HeadResult tuple_or_list(File& file) {
  file.next();  // "["
  std::vector<SStatement> elements;
  while (true) {
    file.skip_whitespaces();
    if (file.peek() == U']') {
      file.next();
      return head(SStatementEnum::Tuple{std::move(elements)});
    }
    // Must be tested before an element is read, or the dots would be taken for the start of a
    // statement.
    if (file.rest_starts_with("...]")) {
      for (int i = 0; i < 4; ++i) file.next();
      return head(SStatementEnum::List{std::move(elements)});
    }
    auto element = nested(file);  // fails at the end of the text
    if (!element.ok()) return std::move(element).error();
    elements.push_back(std::move(*element));
  }
}

HeadResult statement_head(File& file, FilePosition start) {
  auto first = file.peek();
  if (first == U'"') {
    file.next();
    auto text = parse_string(file);
    if (!text.ok()) return std::move(text).error();
    return head(SStatementEnum::Value{VData::string(std::move(*text))});
  }
  if (first == U'[') return tuple_or_list(file);
  if (first == U'{') {
    // The "{" is still unread, which makes the absent single_statement choose the braced form.
    auto block =
        parse_block_advanced(file, {.single_statement = std::nullopt, .close_on_curly = true});
    if (!block.ok()) return std::move(block).error();
    return head(SStatementEnum::Block{std::move(*block)});
  }
  std::string word;
  while (true) {
    auto c = file.peek();
    // A word needs a character after it: a text that ends right behind "x" is an error, not the
    // variable x.
    if (!c) {
      file.next();
      return ParseError::make(ParseErrors::EofInStatement{}, start, file.pos);
    }
    if (is_word_end(*c)) return word_statement(file, word, *c, start);
    file.next();
    if (is_white_space(*c)) return word_statement(file, word, *c, start);
    // A colon or an opening bracket hands the word over at once, before any keyword or number
    // test.
    if (*c == U':') return colon(file, word, start);
    if (*c == U'(') return open_round(file, word, start);
    append_utf8(word, *c);
  }
}

// ---- Dot chains ----

std::string ordinal(uint64_t n) {
  // Called for the second link onwards, so there is no case for 1.
  if (n == 2) return "second";
  if (n == 3) return "third";
  return std::to_string(n) + "th";
}

// Adds chain links to the depth while it lives: the tree grows one level
// per link.
struct ChainDepth {
  File& file;
  uint64_t links = 0;
  // Gives back the levels of all links on each way out of tail, the error returns included.
  ~ChainDepth() { file.depth -= links; }
  void add() {
    ++links;
    ++file.depth;
  }
};

bool after_dot(const File& file) {
  uint64_t i = file.pos.index;
  // The index is that of the next character to read. The first test keeps i - 1 from wrapping at
  // the start of the text, the second keeps it inside the text.
  return i > 0 && i - 1 < file.char_count() && file.char_at(i - 1) == U'.';
}

// White space after the statement, an optional ".", and the chain it starts.
// `level` is the statement's own nesting level; `file.peak` is left at the
// deepest level of the tree it makes.
StatementResult tail(File& file, SStatement so_far, FilePosition start, bool in_chain,
                     uint64_t level) {
  // Taken before white space is skipped, so that an error marks the statement alone.
  FilePosition wrapped_end = file.pos;
  uint64_t height = file.peak - level;  // levels below the statement so far
  file.skip_whitespaces();
  // Leaves the "...]" that closes a list to tuple_or_list; without this its first dot would start
  // a chain.
  if (file.rest_starts_with("..")) return so_far;
  if (file.peek() == U'.') file.next();
  // A link reads the dot behind it but not the chain. The loop of the outermost statement sees
  // that dot through after_dot and reads the next link itself, so "a.f().g()" nests to the left as
  // g(f(a)).
  if (in_chain) return so_far;
  ChainDepth depth{file};
  // Links follow while a "." stands just before the position: the one just
  // read, a link's own, or the last character of a float such as "1.".
  for (uint64_t n = 1; after_dot(file); ++n) {
    depth.add();
    // Bounds the reading of links; the test after the link bounds the tree that they build.
    if (file.depth > kMaxSourceNesting) return ParseError::make(ParseErrors::NestingTooDeep{}, file.pos);
    FilePosition link_start = file.pos;
    file.peak = file.depth;
    auto link = statement(file, true);
    if (!link.ok()) return std::move(link).error();
    // The statement so far and the link's arguments both move one level
    // down under the new node.
    height = std::max(height, file.peak - file.depth) + 1;
    file.peak = level + height;
    if (file.peak > kMaxSourceNesting) return ParseError::make(ParseErrors::NestingTooDeep{}, file.pos);
    auto& kind = link->statement->v;
    std::optional<ParseErrors::Variant> failure;
    // A link can wrap in two ways: an integer indexes the statement so far, and a call takes it as
    // its first argument, so "a.f(b)" becomes f(a b). All other kinds are errors.
    if (auto* value = std::get_if<SStatementEnum::Value>(&kind)) {
      if (auto* i = value->value.as<script::VDataEnum::Int>()) {
        so_far = SStatement::make(SStatementEnum{
            SStatementEnum::IndexFixed{std::move(so_far), static_cast<uint64_t>(i->value)}});
      } else {
        failure = ParseErrors::CannotUseFixedIndexingWithThisType{value->value.out().types};
      }
    } else if (auto* call = std::get_if<SStatementEnum::FunctionCall>(&kind)) {
      std::vector<SStatement> args;
      args.reserve(call->args.size() + 1);
      args.push_back(std::move(so_far));
      for (auto& a : call->args) args.push_back(std::move(a));
      so_far = SStatement::make(
          SStatementEnum{SStatementEnum::FunctionCall{std::move(call->name), std::move(args)}});
    } else {
      failure = ParseErrors::CannotWrapWithThisStatement{
          script::Box<SStatementEnum>(std::move(*link->statement))};
    }
    if (failure) {
      auto error = ParseError::make(std::move(*failure), link_start, file.pos);
      if (n >= 2) error.context.push_back({"this is the " + ordinal(n) + " wrapping statement in a chain.", {}});
      error.context.push_back({"the statement that was supposed to be wrapped", {{start, wrapped_end}}});
      return error;
    }
    // The next link wraps all that has been read so far, so its error has to mark up to here.
    wrapped_end = file.pos;
  }
  return so_far;
}

StatementResult statement(File& file, bool in_chain) {
  SourceNestingGuard guard(file);
  if (auto e = guard.check()) return std::move(*e);
  const uint64_t level = file.depth;
  const uint64_t outer_peak = file.peak;
  // Starts a fresh measurement, so that tail can take the height of this statement alone; the
  // caller's peak is merged back at the end.
  file.peak = level;
  file.skip_whitespaces();
  // Taken after the white space, so that error locations begin at the statement's first character.
  FilePosition start = file.pos;
  auto h = statement_head(file, start);
  if (!h.ok()) return std::move(h).error();
  auto& read = *h;
  StatementResult result = read.complete
                               ? StatementResult(std::move(read.statement))
                               : tail(file, std::move(read.statement), start, in_chain, level);
  file.peak = std::max(outer_peak, file.peak);
  return result;
}

}  // namespace

Result<SStatement, ParseError> parse_statement_adv(File& file, bool in_chain) {
  return statement(file, in_chain);
}

}  // namespace parse
