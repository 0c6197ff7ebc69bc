// The statement parser: canonical text of what it reads, its warnings and
// its limits.
#include <gtest/gtest.h>

#include "parse/parse/parse.h"

namespace {

using parse::File;

// The main body's statements, printed one per line, or the error.
std::string parse_body(std::string_view source) {
  // The view is copied into a string here, so the parser works on its own text and not on the
  // caller's storage.
  File f(std::string(source), "");
  // Closing on the end of the text lets a case leave out braces, and single_statement = false lets
  // one source hold several statements.
  auto block = parse::parse_block_advanced(
      f, {.single_statement = false, .close_on_curly = true, .close_on_eof = true});
  // Passing the file lets the error name lines and columns, which the expected ERR texts spell out
  // in full.
  if (!block.ok()) return "ERR " + block.error().to_string(&f);
  std::string out;
  for (const auto& s : block->statements) {
    // The separator shows where the parser split the source: "x= 5" gives "x= | 5", two
    // statements, while "x = 5" gives one.
    if (!out.empty()) out += " | ";
    out += s.to_string();
  }
  return out;
}

struct Case {
  std::string_view source;
  std::string_view text;
};

// EXPECT lets the cases after a failing one still run. The source is printed because every case
// fails at this same line.
void check(const Case& c) { EXPECT_EQ(parse_body(c.source), c.text) << "source: " << c.source; }

// Covers the edges of the number range: a float too large becomes inf, one too small becomes 0,
// and a whole number beyond 64 bits keeps all its digits instead of wrapping. Strings print
// without escapes, so the text for a\"b shows a bare quote and cannot be read back as source.
TEST(ParseStatement, Literals) {
  // The list type has to be named, since C++ cannot deduce an element type from nested braces.
  for (const Case& c : std::initializer_list<Case>{
           {"5", "5"},
           {"-5", "-5"},
           {"+5", "5"},
           {"1.5", "1.5"},
           {"1. ", "1"},
           {"-2.25", "-2.25"},
           {"1.5e3", "1500"},
           {"2.e2", "200"},
           {"1.5e-3", "0.0015"},
           {"1.0e400", "inf"},
           {"-1.0e400", "-inf"},
           {"1.0e-400", "0"},
           {"99999999999999999999", "99999999999999999999"},
           {"-9223372036854775808", "-9223372036854775808"},
           {"true false True", "true | false | True"},
           {"\"abc\"", "\"abc\""},
           {"\"a\\\"b\\\\c\\nd\\te\"", "\"a\"b\\c\nd\te\""},
           {"\"line\nbreak\"", "\"line\nbreak\""},
           {"[]", "[]"},
           {"[...]", "[...]"},
           {"[1 2 ...]", "[1 2 ...]"},
           {"[1 2]", "[1 2]"},
           {"[1]", "[1]"},
           {"[1 ...]", "[1 ...]"},
           {"[\"a\"\"b\"[]]", "[\"a\" \"b\" []]"},
           {"[a...]", "[a ...]"},
       })
    check(c);
}

// An exponent counts only after a dot: "1.5e3" reads as 1500, but "1e5" comes back as it was
// written. In "1.nan" the dot after the 1 starts a chain, so nan is taken as the statement that
// should wrap the 1, and a plain name cannot do that. A minus sign must touch its digits.
TEST(ParseStatement, NumbersOnlyInDecimalNotation) {
  for (const Case& c : std::initializer_list<Case>{
           {"0x10", "0x10"},
           {"1.nan", "ERR cannot wrap with this kind of statement: nan.\n"
                     "  from line 1, col. 3 to line 2, col. 1\n"
                     "  the statement that was supposed to be wrapped\n"
                     "    from line 1, col. 1 to line 1, col. 2\n"},
           {"1.inf", "ERR cannot wrap with this kind of statement: inf.\n"
                     "  from line 1, col. 3 to line 2, col. 1\n"
                     "  the statement that was supposed to be wrapped\n"
                     "    from line 1, col. 1 to line 1, col. 2\n"},
           {"1e5", "1e5"},
           {"- 5", "- | 5"},
       })
    check(c);
}

// Arguments print with nothing between them, so "add(1 2)" shows as "add(12)". A block with a
// single statement prints as that statement. A function after fn needs a name: "fn(x int) x" is
// read as a call of fn with the arguments x and int, followed by the statement x.
TEST(ParseStatement, VariablesCallsAndFunctions) {
  for (const Case& c : std::initializer_list<Case>{
           {"x &y", "x | &y"},
           {"x=5", "x=5"},
           {"add(1 2)", "add(12)"},
           {"f()", "f()"},
           {"f( )", "f()"},
           {"f(a b)", "f(ab)"},
           {"f(\"a\"[1])", "f(\"a\"[1])"},
           {"(x int) x", "(x int) x"},
           {"(x int) {x}", "(x int) x"},
           {"() {}", "() {}"},
           {"( ) 1", "() 1"},
           {"(a int b string) { a b }", "(a int b string) {\na\nb\n}"},
           {"(a int/string) a", "(a int/string) a"},
           {"fn f(a int b string) a", "f(a int b string) a"},
           {"fn  my fn (x int) x", "my fn(x int) x"},
           {"fn(x int) x", "fn(xint) | x"},
           {"{}", "{}"},
           {"{ a b }", "{\na\nb\n}"},
           {"{a\nb}", "{\na\nb\n}"},
           {"{a}", "a"},
       })
    check(c);
}

// The equals sign must have white space before it, otherwise it belongs to the name, but none is
// needed after it. A name and a colon make a typed target only when an equals sign follows, as in
// "Err: x = 5"; without one, "Err: 5" wraps a value. A keyword before an equals sign is an
// ordinary name, and in "a = b = 5" the outer target remains.
TEST(ParseStatement, Assignments) {
  for (const Case& c : std::initializer_list<Case>{
           {"x = 5", "x = 5"},
           {"x =5", "x = 5"},
           {"x\n= 5", "x = 5"},
           {"x= 5", "x= | 5"},
           {"**p = 1", "**p = 1"},
           {"*p: int = 1", "*p::int = 1"},
           {"x:int = 5", "x::int = 5"},
           {"x: int = 5", "x::int = 5"},
           {"x::int = 5", "x::int = 5"},
           {"x: int/string = 5", "x::int/string = 5"},
           {"Err: 5", "Err: 5"},
           {"Err: x = 5", "Err::x = 5"},
           {"Err: [...]", "Err: [...]"},
           {"Err: f(a b)", "Err: f(ab)"},
           {"Err: a.f()", "Err: f(a)"},
           {"a = b = 5", "a = 5"},
           {"if = 3", "if = 3"},
           {"x = a.f()", "x = f(a)"},
       })
    check(c);
}

// Only a blank may follow else: after a newline or a tab it is read as a variable and the if ends
// without it. A chain puts the value on its left first among the arguments, so "a.f(b).g(c)"
// becomes g(f(a b) c), and white space may stand before the dot. The index -1 wraps around to 2^64
// - 1.
TEST(ParseStatement, Keywords) {
  for (const Case& c : std::initializer_list<Case>{
           {"if c a else b", "if c a else b"},
           {"if c a", "if c a"},
           {"if c a else\nb", "if c a | else | b"},
           {"if c a else\tb", "if c a | else | b"},
           {"loop { x }", "loop x"},
           {"for i [1 2 ...] println(i)", "for i [1 2 ...] println(i)"},
           {"type t int/string", "type t int/string"},
           {"type My [int ...]", "type My [int ...]"},
           {"switch x { int 1 string 2 }", "switch x {\nint 1\nstring 2\n}"},
           {"switch! x {}", "switch! x {\n}"},
           {"switch x { [int ...]/Err(string) { a b } }",
            "switch x {\n[int ...]/Err(string) {\na\nb\n}\n}"},
           {"match x { a b c d }", "match x {a b\nc d\n}"},
           {"match x {}", "match x {}"},
           {"x.0", "x.0"},
           {"t.0 .1", "t.0.1"},
           {"a.f(b).g(c)", "g(f(ab)c)"},
           {"a .f()", "f(a)"},
           {"a\n.f()", "f(a)"},
           {"[1 2].0", "[1 2].0"},
           {"\"s\".len()", "len(\"s\")"},
           {"f(x).-1", "f(x).18446744073709551615"},
           {"x = a.0.f()", "x = f(a.0)"},
       })
    check(c);
}

TEST(ParseStatement, ChainTargetsStayInside) {
  // The statement so far keeps its target; the wrapping call has none.
  File f("x = 1\n.f()", "");
  auto s = parse::parse_statement_adv(f, false);
  // Must stop the test on failure, because the next line dereferences the result.
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->to_string(), "x = f(1)");
}

TEST(ParseStatement, ParseStopsBeforeDoubleDot) {
  File f("a..b", "");
  auto s = parse::parse_statement_adv(f, false);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->to_string(), "a");
  // Index 1 is the first dot: both dots stay unread for whoever called the parser. The same rule
  // lets "[a...]" end the name a before the list's dots.
  EXPECT_EQ(f.pos.index, 1u);
}

// In "f(1.)" the dot directly before the bracket starts a chain, and the bracket cannot begin the
// next statement, hence the error at column 5. A blank or a newline after the dot makes it part of
// the number. In "[1....]" one dot goes with the 1 and the other three mark the list.
TEST(ParseStatement, FloatEndingInADotStartsAChainUnlessWhiteSpaceFollows) {
  for (const Case& c : std::initializer_list<Case>{
           {"f(1. )", "f(1)"},
           {"[1. 2.\n]", "[1 2]"},
           {"1.\n.f()", "f(1)"},
           {"1.f()", "f(1)"},
           {"f(1.)", "ERR error parsing function args: statements cannot start with the ) "
                     "character.\n  at line 1, col. 5\n\n"
                     "  from line 1, col. 1 to line 1, col. 5\n    f(1.)\n    ^^^^^ here"},
           {"[1. 2.]", "ERR statements cannot start with the ] character.\n  at line 1, col. 7\n"},
           {"[1....]", "[1 ...]"},
       })
    check(c);
}

// Looks at the tree itself, since printed text does not tell which fields hold the target and the
// type.
TEST(ParseStatement, StatementTreeShape) {
  File f("**p: int = [1 ...]", "");
  auto r = parse::parse_statement_adv(f, false);
  ASSERT_TRUE(r.ok());
  const auto& s = *r;
  ASSERT_TRUE(s.output_to);
  EXPECT_EQ(s.output_to->first, "p");
  // The two stars are counted here and are not kept in the name.
  EXPECT_EQ(s.output_to->second, 2u);
  ASSERT_TRUE(s.forced_output_type);
  EXPECT_EQ(s.forced_output_type->to_string(), "int");
  EXPECT_TRUE(std::holds_alternative<script::SStatementEnum::List>(s.statement->v));
}

struct WarnCase {
  std::string_view source;
  std::string_view text;
  std::string_view warning;
};

// Each source is malformed or outdated but still gives a statement. In the thread case the inner
// type ends at the blank, and "= 1" is still read as the assignment; in the fn case the q is used
// up in place of the closing bracket.
TEST(ParseStatement, Warnings) {
  for (const WarnCase& c : std::initializer_list<WarnCase>{
           {"while { x }", "loop x",
            "Warn: 'while' is now 'loop'. At some point, this will just be an error instead of a "
            "warning.\n"},
           {"switch x ( int 1 }", "switch x {\nint 1\n}",
            "switch statements should be followed by { (because they must be closed by }). This "
            "might lead to errors when parsing, although it isn't fatal.\n"},
           {"match x ( a b }", "match x {a b\n}",
            "match statements should be followed by { (because they must be closed by }). This "
            "might lead to errors when parsing, although it isn't fatal.\n"},
           {"\"a\\qb\"", "\"aqb\"", "Warn: Weird char escape \"\\q\", will be replaced with \"q\".\n"},
           {"x: thread(int = 1", "x::thread(int) = 1",
            "Warn: Parsed type thread(inner_type), but might have missed the closing bracket!\n"},
           {"x: fn((int) q = 1", "x::fn((int)) = 1",
            "Found char 'q' in fn type when ')' or '(' was expected (will be treated as ')'). "
            "format is fn((input11 input12 output1) (input21 input22 output2))\n"},
       }) {
    // GoogleTest allows one stderr capture at a time, so each round has to end its own before the
    // next begins.
    testing::internal::CaptureStderr();
    std::string text = parse_body(c.source);
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, c.text) << "source: " << c.source;
    EXPECT_EQ(warning, c.warning) << "source: " << c.source;
  }
}

// After a colon may come a type or a value. These values begin like types, so trying them as types
// must leave no message behind.
TEST(ParseStatement, ValueTextsAfterAColonWarnNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse_body("Err: [...] Err: f(a b) Err: [1 2 ...]"),
            "Err: [...] | Err: f(ab) | Err: [1 2 ...]");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each opener nests through a different construct, and none is ever closed. The limit has to hold
// on every such path, or 100000 levels of recursion could exhaust the stack.
TEST(ParseStatement, DeepNestingEndsInAnError) {
  const std::string_view openers[] = {"[", "{", "f(", "(x [", "a: ", "if c ", "x = "};
  for (auto opener : openers) {
    std::string source;
    for (int i = 0; i < 100000; ++i) source += opener;
    std::string out = parse_body(source);
    // Searches inside the text because outer constructs may put their own words before the
    // message, as function arguments do.
    EXPECT_TRUE(out.find("nested too deeply (more than 256 levels).") != std::string::npos)
        << opener << ": " << out.substr(0, 200);
  }
}

// The source is flat, but each link wraps everything before it: "a.f().f()" is f(f(a)). Links
// therefore have to count as levels too.
TEST(ParseStatement, LongChainEndsInAnError) {
  std::string source = "a";
  for (int i = 0; i < 100000; ++i) source += ".f()";
  EXPECT_TRUE(parse_body(source).starts_with(
      "ERR statements or types are nested too deeply (more than 256 levels).\n  at line 1, col."));
}

// Also guards against counting a level twice, as 200 levels would then come to 400 and pass the
// limit of 256.
TEST(ParseStatement, NestingJustBelowTheLimitParses) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += "[";
  for (int i = 0; i < 200; ++i) source += "]";
  EXPECT_FALSE(parse_body(source).starts_with("ERR"));
  source = "a";
  for (int i = 0; i < 200; ++i) source += ".f()";
  EXPECT_FALSE(parse_body(source).starts_with("ERR"));
}

// Chains whose first link's argument is again such a chain: each chain stays
// within the nesting limit while it is read, but the tree it makes is as deep
// as the links of all of them together.
std::string nested_chains(int depth) {
  // Ends the recursion while the link count below is still positive. Starting from 1 in steps of
  // 3, the last depth that builds a chain is 250, which adds 4 links.
  if (depth > 250) return "x";
  std::string s = "x.g(" + nested_chains(depth + 3) + ")";
  // Depth 1 adds 253 links, depth 4 adds 250, and so on down to 4: 84 chains with 10794 such links
  // in total, though no single chain exceeds the limit.
  for (int i = 0; i < 256 - depth - 2; ++i) s += ".f()";
  return s;
}

TEST(ParseStatement, NestedChainsEndInAnError) {
  std::string out = parse_body(nested_chains(1));
  EXPECT_NE(out.find("nested too deeply (more than 256 levels)."), std::string::npos)
      << out.substr(0, 200);
}

}  // namespace
