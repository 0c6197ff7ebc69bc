// contains, starts_with, ends_with, index_of, trim, substring and regex, as
// whole scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_script.h"
#include "support/script_stops.h"

namespace {

using velk_test::compile_script;
using velk_test::script_value;

using velk_test::expect_values;
using Case = velk_test::ScriptCase;

// The last two rows use the two-byte UTF-8 character \xc3\xa9, so they hold only if matching works
// on byte runs longer than one ASCII letter. An empty second argument matches everywhere, even
// inside an empty text, while a second argument longer than the text gives false rather than an
// error.
TEST(BuiltinsText, ByteComparisons) {
  expect_values({
      {"contains(\"abc\" \"\")", "true"},
      {"contains(\"\" \"\")", "true"},
      {"contains(\"abc\" \"bd\")", "false"},
      {"contains(\"abc\" \"bc\")", "true"},
      {"starts_with(\"abc\" \"ab\")", "true"},
      {"starts_with(\"ab\" \"abc\")", "false"},
      {"starts_with(\"abc\" \"\")", "true"},
      {"ends_with(\"abc\" \"bc\")", "true"},
      {"ends_with(\"abc\" \"ab\")", "false"},
      {"ends_with(\"\" \"a\")", "false"},
      {"ends_with(\"h\xc3\xa9\" \"\xc3\xa9\")", "true"},
      {"contains(\"h\xc3\xa9llo\" \"\xc3\xa9l\")", "true"},
  });
}

// Results are character positions, not byte offsets: in "h\xc3\xa9llo" the first l sits at byte 3
// but the answer is 2, and after two three-byte characters the "!" at byte 6 is also at 2. No
// match gives []. An empty second argument is found at 0, except when the text is empty too, which
// gives [].
TEST(BuiltinsText, IndexOfCountsCharacters) {
  expect_values({
      {"index_of(\"h\xc3\xa9llo\" \"l\")", "2"},
      {"index_of(\"abc\" \"d\")", "[]"},
      {"index_of(\"abc\" \"\")", "0"},
      {"index_of(\"\" \"\")", "[]"},
      {"index_of(\"abcabc\" \"ca\")", "2"},
      {"index_of(\"\xe2\x82\xac\xe2\x82\xac!\" \"!\")", "2"},
  });
}

// Either argument, or both, may be a reference to a string cell. Passing &word twice names one
// cell for both sides, so the call has to finish without waiting on itself. With an empty word
// that call gives 0, whereas two empty literals give [].
TEST(BuiltinsText, IndexOfThroughReferences) {
  expect_values({
      {"word = \"abc\"\nindex_of(&word \"b\")", "1"},
      {"word = \"abc\"\nindex_of(\"xxabc\" &word)", "2"},
      {"word = \"abc\"\nindex_of(&word &word)", "0"},
      {"word = \"\"\nindex_of(&word &word)", "0"},
      {"a = \"h\xc3\xa9llo\"\nb = \"llo\"\nindex_of(&a &b)", "2"},
      {"a = \"abc\"\nb = \"x\"\nindex_of(&a &b)", "[]"},
  });
}

// Two threads lock the same two cells, named in opposite orders.
TEST(BuiltinsTextThread, IndexOfOnTwoCellsNeverDeadlocks) {
  // A deadlock would show as a hang, not as a failed comparison, because the script reaches its
  // last line only after both awaits return. The 2000 rounds in each thread give the opposite lock
  // orders many chances to overlap. The final list then checks both directions: "c" is at 2 in
  // "abc", and "abc" isn't found in "c".
  EXPECT_EQ(script_value("a = \"abc\"\nb = \"c\"\n"
                         "f = (x &string y &string) for i 2000 {index_of(x y) []}\n"
                         "t = thread(f &a &b)\n"
                         "u = thread(f &b &a)\n"
                         "await(t)\n"
                         "await(u)\n"
                         "[index_of(&a &b) index_of(&b &a)]"),
            "[2 []]");
}

// Only the ends are stripped, so the space inside "a b" stays. The doubled backslashes leave \t
// and \n for the script's own string syntax to resolve.
TEST(BuiltinsText, Trim) {
  expect_values({
      {"trim(\"  a b \\t\\n\")", "\"a b\""},
      {"trim(\" \\t\\n \")", "\"\""},
      {"trim(\"\")", "\"\""},
      // No-break space, ideographic space, line separator and U+0085.
      {"trim(\"\xc2\xa0x\xc2\xa0\")", "\"x\""},
      {"trim(\"\xe3\x80\x80x y\xe2\x80\xa8\xc2\x85\")", "\"x y\""},
      // Zero-width space has no White_Space property.
      {"trim(\"\xe2\x80\x8bx\")", "\"\xe2\x80\x8bx\""},
  });
}

// A third argument of zero or more is an end position, exclusive; a negative one is a maximum
// length. So 1 3 on "hello" gives "el", but 1 -3 gives the three characters "ell". Positions
// outside the text are clamped: -2 2 behaves as 0 2. The smallest int has no positive counterpart
// in 64 bits, yet must still mean a length beyond the end. Positions count characters while len
// counts bytes, hence 2 for the single character \xc3\xa9.
TEST(BuiltinsText, Substring) {
  expect_values({
      {"substring(\"hello\" 1)", "\"ello\""},
      {"substring(\"hello\" 1 3)", "\"el\""},
      {"substring(\"hello\" 3 1)", "\"\""},
      {"substring(\"hello\" 3 3)", "\"\""},
      {"substring(\"hello\" -2 2)", "\"he\""},
      {"substring(\"hello\" 1 -3)", "\"ell\""},
      {"substring(\"hello\" 3 -10)", "\"lo\""},
      {"substring(\"hello\" 10)", "\"\""},
      {"substring(\"hello\" 2 100)", "\"llo\""},
      {"substring(\"hello\" 0 -9223372036854775808)", "\"hello\""},
      {"substring(\"h\xc3\xa9llo\" 1 2)", "\"\xc3\xa9\""},
      {"len(substring(\"h\xc3\xa9llo\" 1 2))", "2"},
  });
}

// For "a*" on "aab", the match "aa" ends at 2, the empty match there is dropped, and the one at 3,
// the end of the text, is kept. The word boundaries of "one two" lie at 0, 3, 4 and 7, which makes
// four empty matches.
TEST(BuiltinsText, Regex) {
  expect_values({
      {"regex(\"a1b22\" \"[0-9]+\")", "[\"1\" \"22\" ...]"},
      {"regex(\"abc\" \"x\")", "[...]"},
      {"regex(\"\" \"x*\")", "[\"\" ...]"},
      // An empty match right after a match is skipped; one at the end is not.
      {"regex(\"aab\" \"a*\")", "[\"aa\" \"\" ...]"},
      {"regex(\"ab\" \"\")", "[\"\" \"\" \"\" ...]"},
      // After an empty match the search steps a whole character on.
      {"regex(\"\xc3\xa9\" \"\")", "[\"\" \"\" ...]"},
      {"regex(\"h\xc3\xa9llo\" \".\")", "[\"h\" \"\xc3\xa9\" \"l\" \"l\" \"o\" ...]"},
      {"regex(\"one two\" \"\\\\b\")", "[\"\" \"\" \"\" \"\" ...]"},
  });
}

// A malformed pattern doesn't stop the script: the call returns an Err value holding the message
// and the pattern.
TEST(BuiltinsText, RegexErrorIsAValue) {
  const std::string value = script_value("regex(\"abc\" \"(a\")");
  EXPECT_EQ(value, "Err: \"missing ): (a\"");
  EXPECT_EQ(velk_test::run_script("regex(\"abc\" \"(a\")").output, "");  // the engine logs nothing
}

// Each argument is a block that pushes its own number before giving its value, so the order in log
// is the order of evaluation. The values still have to arrive intact: characters 1 to 2 of "hello"
// are "e", and "b" is at 1 in "ab".
TEST(BuiltinsText, ArgumentsRunFirstToLast) {
  EXPECT_EQ(
      script_value("log = [0 ...]\n"
                   "s = substring({push(&log 1) \"hello\"} {push(&log 2) 1} {push(&log 3) 2})\n"
                   "i = index_of({push(&log 4) \"ab\"} {push(&log 5) \"b\"})\n"
                   "[s i log]"),
      "[\"e\" 1 [0 1 2 3 4 5 ...]]");
}

// The assignment under "if false" declares s for the compiler but doesn't run, so the script
// compiles and stops only when contains reads the cell. The expected text is a regular expression,
// which is why its parentheses and question mark are escaped.
TEST(BuiltinsText, UnassignedTextStopsDeath) {
  EXPECT_SCRIPT_STOPS("if false s = \"ab\" contains(s \"a\")",
                      "internal error: entered unreachable code: contains argument 0 isn't a "
                      "string \\(was a variable read before any assignment reached it\\?\\)");
}

// The builtin not refuses these arguments and its error prints their types, which exposes the
// static result types of index_of and regex. The closing add accepts the results of trim and
// substring together, as two strings.
TEST(BuiltinsText, ResultTypes) {
  const char* const cases[][2] = {
      {"not(index_of(\"a\" \"a\"))", "[]/int"},
      {"not(regex(\"a\" \"a\"))", "[string ...]/Err(string)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compile_script(c[0]).error,
              std::string("Wrong arguments for builtin function \"not\": ") + c[1] + ".")
        << c[0];
  }
  EXPECT_EQ(script_value("a = trim(\" a \")\nb = substring(a 0)\nadd(a b)"), "\"aa\"");
}

TEST(BuiltinsText, RejectedArguments) {
  // Here the value field holds the tail of the error message, from the quoted builtin name on, not
  // a script result. One level of reference is fine for index_of but two are refused, and
  // ends_with refuses even one.
  const Case cases[] = {
      {"contains(\"a\" 1)", "\"contains\": string int."},
      {"starts_with(\"a\")", "\"starts_with\": string."},
      {"w = \"a\"\nends_with(&w \"a\")", "\"ends_with\": &string string."},
      {"w = \"a\"\nr = &w\nindex_of(&r \"a\")", "\"index_of\": &&string string."},
      {"index_of(\"a\" 1)", "\"index_of\": string int."},
      {"trim(\"a\" \"b\")", "\"trim\": string string."},
      {"substring(\"a\")", "\"substring\": string."},
      {"substring(\"a\" 1 2 3)", "\"substring\": string int int int."},
      {"substring(\"a\" 1.0)", "\"substring\": string float."},
      {"regex(\"a\" 1)", "\"regex\": string int."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile_script(c.script).error,
              std::string("Wrong arguments for builtin function ") + c.value)
        << c.script;
  }
}

}  // namespace
