// Every parse error kind with its printed text, reached through the parser.
#include <gtest/gtest.h>

#include "parse/parse/parse.h"

namespace {

using parse::File;
using parse::FilePosition;
using parse::ParseError;
using parse::ParseErrors;

// Parses short texts and compares the printed errors with the expected text. body_error treats a
// text as a block body that may end at a closing curly bracket or at the end of input, and prints
// a failure together with its file so that source lines can be quoted. The table and chain tests
// go through it; the macro test calls the statement parser itself to look inside the error, and
// the last test builds errors by hand to choose their ranges and notes. Positions are stored from
// zero and printed from one.
std::string body_error(std::string_view source) {
  File f(std::string(source), "");
  auto block = parse::parse_block_advanced(
      f, {.single_statement = false, .close_on_curly = true, .close_on_eof = true});
  if (!block.ok()) return block.error().to_string(&f);
  return "parsed";
}

struct Case {
  std::string_view source;
  std::string_view printed;
};

TEST(ParseErrors, PrintedThroughTheParser) {
  for (const Case& c : std::initializer_list<Case>{
           {")", "statements cannot start with the ) character.\n  at line 1, col. 1\n"},
           {"f(a b}",
            "error parsing function args: statements cannot start with the } character.\n"
            "  at line 1, col. 6\n"
            "\n  from line 1, col. 1 to line 1, col. 6\n"
            "    f(a b}\n"
            "    ^^^^^^ here"},
           {"{ a )", "statements cannot start with the ) character.\n  at line 1, col. 5\n"},
           {"(x int) }",
            "closing curly bracket in single-statement block before any statement.\n"
            "  from line 1, col. 9 to line 1, col. 9\n"
            "    (x int) }\n"
            "            ^ here"},
           {"{ a",
            "found EOF in block before any statement or closing curly bracket was found.\n"
            "  from line 2, col. 1 to line 2, col. 1\n"
            "    \n"
            "    ^ here"},
           {"x = \"abc",
            "found EOF in string literal.\n"
            "  from line 1, col. 6 to line 2, col. 1\n"
            "  statement was supposed to be assigned to variable x\n"
            "    from line 1, col. 1 to line 1, col. 4\n"},
           {"[1 2",
            "found EOF in statement.\n"
            "  from line 2, col. 1 to line 2, col. 1\n"
            "    \n"
            "    ^ here"},
           {"fn f(a int",
            "found EOF in the name of the function's argument.\n"
            "  from line 2, col. 1 to line 2, col. 1\n"
            "    \n"
            "    ^ here"
            "  the function\n"
            "    from line 1, col. 1 to line 2, col. 1\n"},
           {"switch x { int 1 ",
            "expected type, found EOF instead.\n"
            "  from line 2, col. 1 to line 2, col. 1\n"
            "    \n"
            "    ^ here"},
           {"type t fn(",
            "found EOF in type.\n"
            "  from line 1, col. 8 to line 2, col. 1\n"},
           {"x: [...] = 1",
            "\"[...]\" is not a type.\n"
            "  from line 1, col. 4 to line 1, col. 8\n"
            "    x: [...] = 1\n"
            "       ^^^^^ here"
            "  interpreted this as an assignment to a variable with the format "
            "<var>::<var_type> = <statement>\n"
            "    from line 1, col. 1 to line 1, col. 11\n"},
           {"x.\"s\"",
            "cannot use fixed-indexing with type string.\n"
            "  from line 1, col. 3 to line 2, col. 1\n"
            "  the statement that was supposed to be wrapped\n"
            "    from line 1, col. 1 to line 1, col. 2\n"},
           {"x.f().1.5 y",
            "cannot use fixed-indexing with type float.\n"
            "  from line 1, col. 7 to line 1, col. 11\n"
            "    x.f().1.5 y\n"
            "          ^^^^^ here"
            "  this is the second wrapping statement in a chain.\n"
            "  the statement that was supposed to be wrapped\n"
            "    from line 1, col. 1 to line 1, col. 7\n"},
           {"1.x", "cannot wrap with this kind of statement: x.\n"
                   "  from line 1, col. 3 to line 2, col. 1\n"
                   "  the statement that was supposed to be wrapped\n"
                   "    from line 1, col. 1 to line 1, col. 2\n"},
           {"a.0.f().[1 2]",
            "cannot wrap with this kind of statement: [1 2].\n"
            "  from line 1, col. 9 to line 2, col. 1\n"
            "  this is the third wrapping statement in a chain.\n"
            "  the statement that was supposed to be wrapped\n"
            "    from line 1, col. 1 to line 1, col. 9\n"},
           {"f(a",
            "error parsing function args: found EOF in block before any statement or closing "
            "curly bracket was found.\n"
            "  from line 2, col. 1 to line 2, col. 1\n"
            "    \n"
            "    ^ here\n"
            "  from line 1, col. 1 to line 2, col. 1\n"},
       }) {
    // The match is exact, line feeds included. An excerpt stops at "here" without a line feed, so
    // a note after it continues on that line, while a range without an excerpt ends its own line.
    // The error for function arguments puts one more line feed between the inner error and its own
    // range.
    EXPECT_EQ(body_error(c.source), c.printed) << "source: " << c.source;
  }
}

TEST(ParseErrors, ChainOrdinals) {
  std::string source = "a";
  // Twenty calls wrap "a" first, so the .x that cannot wrap is link number 21.
  for (int i = 0; i < 20; ++i) source += ".f()";
  source += ".x";
  std::string printed = body_error(source);
  EXPECT_NE(printed.find("  this is the 21th wrapping statement in a chain.\n"), std::string::npos)
      << printed;
  // Three calls come before .x, which makes it the fourth link, the lowest place printed in
  // digits. The table above covers "second" and "third", and shows with "1.x" that a failure at
  // the first link gets no chain note.
  source = "a.f().g().h().x";
  EXPECT_NE(body_error(source).find("  this is the 4th wrapping statement in a chain.\n"),
            std::string::npos);
}

TEST(ParseErrors, MacroFailureIsWrapped) {
  File f("!(nope)", "");
  auto s = parse::parse_statement_adv(f, false);
  // The error is read below, so a successful parse has to stop the test here.
  ASSERT_FALSE(s.ok());
  // This points into s, which must stay alive and unchanged while e is used.
  const ParseError* e = &s.error();
  ASSERT_TRUE(std::holds_alternative<ParseErrors::ErrorInMacro>(e->err.v));
  EXPECT_TRUE(e->to_string().starts_with("error in macro: ")) << e->to_string();
  // The wrapping error starts at the ! that opens the macro, not at the text that failed inside
  // it.
  EXPECT_EQ(e->location, (FilePosition{0, 0, 0}));
  EXPECT_TRUE(e->location_end.has_value());
}

// Printing rules on hand-made errors.
TEST(ParseErrors, Printing) {
  File f("abcdefgh\nxyz", "");
  // A position is index, line, column. Columns 4 and 7 print as 5 and 8, and the carets cover 7 -
  // 4 + 1 = 4 characters, e to h.
  auto err = ParseError::make(ParseErrors::EofInStatement{}, {4, 0, 4}, FilePosition{7, 0, 7});
  EXPECT_EQ(err.to_string(&f),
            "found EOF in statement.\n  from line 1, col. 5 to line 1, col. 8\n"
            "    abcdefgh\n        ^^^^ here");
  // Without the file there is no line to quote, so the text ends after the range.
  EXPECT_EQ(err.to_string(), "found EOF in statement.\n  from line 1, col. 5 to line 1, col. 8\n");

  // An end before the start still prints as given, but the excerpt falls back to a single caret
  // under the start instead of a negative width.
  auto backwards = ParseError::make(ParseErrors::EofInType{}, {4, 0, 4}, FilePosition{1, 0, 1});
  EXPECT_EQ(backwards.to_string(&f),
            "found EOF in type.\n  from line 1, col. 5 to line 1, col. 2\n    abcdefgh\n        ^ here");

  // Index 10 is the y: eight letters, the line feed at index 8, then x at 9. The range therefore
  // crosses a line and is not quoted even though the file is given.
  auto two_lines = ParseError::make(ParseErrors::EofInString{}, {4, 0, 4}, FilePosition{10, 1, 1});
  two_lines.context.push_back({"ctx", {}});
  // A note without a location prints its text alone. One with a start but no end uses the "at"
  // form, indented below the note.
  two_lines.context.push_back({"at", {{FilePosition{1, 0, 1}, std::nullopt}}});
  EXPECT_EQ(two_lines.to_string(&f),
            "found EOF in string literal.\n  from line 1, col. 5 to line 2, col. 2\n  ctx\n  at\n"
            "    at line 1, col. 2\n");

  // An end equal to the start is still a range: it keeps the "from ... to" form and gets one
  // caret.
  auto round = ParseError::make(ParseErrors::ClosingRoundBracketBeforeAnyStatement{}, {0, 0, 0},
                                FilePosition{0, 0, 0});
  EXPECT_EQ(round.to_string(&f),
            "closing round bracket in single-statement block before any statement\n"
            "  from line 1, col. 1 to line 1, col. 1\n    abcdefgh\n    ^ here");

  // With no end position the "at" form is used, and no excerpt follows although the file is
  // passed.
  auto invalid = ParseError::make(ParseErrors::InvalidType{"q"}, {0, 0, 0});
  EXPECT_EQ(invalid.to_string(&f), "\"q\" is not a type.\n  at line 1, col. 1\n");

  // Several types in one error are joined with a slash in the order given.
  auto fixed = ParseError::make(
      ParseErrors::CannotUseFixedIndexingWithThisType{
          {script::VSingleType::Int{}, script::VSingleType::String{}}},
      {0, 0, 0});
  EXPECT_TRUE(fixed.to_string().starts_with("cannot use fixed-indexing with type int/string.\n"));
}

}  // namespace
