// print, println, debug, read_line, to_string, format and the number
// parsers, through whole scripts; the number readers also on their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "script/builtins/number_text.h"
#include "support/case_name.h"
#include "support/run_script.h"

namespace {

using script::builtins::parse_float_text;
using script::builtins::parse_int_text;
using velk_test::compile_script;
using velk_test::run_script;
using velk_test::script_value;

// Pairs a script with the text script_value must give for it. A value that is a string keeps its
// quotes in that text, so a script yielding the string 12 expects "\"12\"" and one yielding the
// number 7 expects plain 7.
struct Case {
  const char* script;
  const char* value;
};

class ConsoleValue : public testing::TestWithParam<Case> {};

TEST_P(ConsoleValue, Is) {
  EXPECT_EQ(script_value(GetParam().script), GetParam().value) << GetParam().script;
}

// In format, index 0 is replaced first and its result is searched again for index 1. With "{0}",
// "{1}" and "x" the text becomes "{1}" and then "x"; with "{1}", "x" and "{0}" it ends as "{0}",
// because the step for index 0 is already over. A placeholder without an argument stays as it is,
// and "{00}" does not count as index 0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ConsoleValue,
    testing::Values(
        // to_string gives the canonical text; a string keeps its quotes.
        Case{"to_string(12)", "\"12\""}, Case{"to_string(2.0)", "\"2\""},
        Case{"to_string([1 2])", "\"[1 2]\""}, Case{"len(to_string(\"a\"))", "3"},
        Case{"to_string(1 println(\"never\"))", "\"1\""},
        // format replaces step by step.
        Case{"format(\"{0}+{0}={1}\" \"2\" \"4\")", "\"2+2=4\""},
        Case{"format(\"{1}\" \"a\")", "\"{1}\""}, Case{"format(\"{0}\" \"{1}\" \"x\")", "\"x\""},
        Case{"format(\"{1}\" \"x\" \"{0}\")", "\"{0}\""}, Case{"format(\"abc\")", "\"abc\""},
        Case{"format(\"{0}{0}{00}\" \"z\")", "\"zz{00}\""},
        // the number parsers through the built-ins
        Case{"parse_int(\"+7\")", "7"}, Case{"parse_int(\" 1\")", "[]"},
        Case{"parse_float(\"2.5\")", "2.5"}, Case{"parse_float(\"1e\")", "[]"}),
    velk_test::CaseName());

// Wrong argument counts and types must be caught at compile time, so nothing is run here: a
// refused script leaves the result's script member empty.
TEST(ConsoleCompile, RejectsBadArguments) {
  for (const char* s : {"format()", "format(1)", "format(\"a\" 2)", "debug()", "to_string()",
                        "print(1)", "println()", "read_line(1)", "parse_int(5)"}) {
    EXPECT_FALSE(compile_script(s).script) << s;
  }
}

struct OutputCase {
  const char* script;
  const char* output;
};

class ConsoleOutput : public testing::TestWithParam<OutputCase> {};

// Everything these built-ins write goes to standard error.
TEST_P(ConsoleOutput, Writes) {
  // The output is what the run wrote to standard error, compared byte for byte, so the missing
  // newline after print matters: two prints give "ab".
  auto r = run_script(GetParam().script);
  ASSERT_TRUE(r.compiled) << r.value;
  EXPECT_EQ(r.output, GetParam().output) << GetParam().script;
}

// debug writes the static type, the type of the value at run time and the value itself, so x
// declared int/string and holding "a" shows int/string, then string. The last case shows that a
// surplus argument is accepted but not run, since "never" is not printed.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ConsoleOutput,
    testing::Values(OutputCase{"print(\"a\")\nprint(\"b\")", "ab"},
                    OutputCase{"println(\"a\")", "a\n"},
                    OutputCase{"debug(5)", "int :: int :: 5\n"},
                    OutputCase{"x: int/string = \"a\"\ndebug(x)", "int/string :: string :: \"a\"\n"},
                    OutputCase{"debug(1 println(\"never\"))", "int :: int :: 1\n"}),
    velk_test::CaseName());

// Feeds `input` to standard input for one script run.
class StdinFeed {
 public:
  // The whole input is written before anything reads it, so it has to fit in the pipe's buffer or
  // the write would block. Closing the write end afterwards is what lets the script see the end of
  // input instead of waiting for more.
  explicit StdinFeed(const std::string& input) {
    saved_ = ::dup(STDIN_FILENO);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    // The stdin stream remembers an end of file it met earlier; without clearing that mark, reads
    // could keep reporting the end despite the new descriptor.
    std::clearerr(stdin);
  }
  // Puts the original descriptor back and drops the end mark this run left on the stream, so later
  // readers of standard input are not affected.
  ~StdinFeed() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    std::clearerr(stdin);
  }

 private:
  // Duplicate of the original standard input, owned by this object until the destructor restores
  // and closes it.
  int saved_;
};

TEST(ConsoleReadLine, StripsLineEndsOnlyAndGivesEmptyAtEnd) {
  // Five reads over four lines: both carriage returns before the second newline go while the
  // spaces stay, the line that is not valid UTF-8 gives an empty string, the last line needs no
  // newline, and the read past the end gives an empty string too.
  StdinFeed feed("abc\r\n  de \r\r\n\xff\xfe\nlast");
  EXPECT_EQ(script_value("[read_line() read_line() read_line() read_line() read_line()]"),
            "[\"abc\" \"  de \" \"\" \"last\" \"\"]");
}

TEST(NumberText, IntAcceptsSignedDigitsInRange) {
  const std::pair<const char*, int64_t> accepted[] = {
      {"42", 42}, {"+7", 7}, {"-0", 0}, {"007", 7},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
  for (auto [text, value] : accepted) EXPECT_EQ(parse_int_text(text), value) << text;
  // The two long numbers lie one past each end of the 64-bit range and must be refused, not
  // wrapped or clamped. The last text is a digit outside ASCII.
  for (const char* text : {" 1", "1 ", "1.0", "", "-", "+", "9223372036854775808",
                           "-9223372036854775809", "+-1", "-+1", "1_000", "0x10", "١"}) {
    EXPECT_EQ(parse_int_text(text), std::nullopt) << text;
  }
}

TEST(NumberText, FloatAcceptsDecimalsAndWords) {
  const double inf = std::numeric_limits<double>::infinity();
  // Numbers too large or too small for a double are accepted as infinity or zero, even when the
  // exponent itself has too many digits for an integer. In the last tie the neighbours are one and
  // two steps above 1, and the even one is two steps up.
  const std::pair<const char*, double> accepted[] = {
      {"2.5", 2.5}, {"1e3", 1000}, {".5", 0.5}, {"5.", 5}, {"+1.5E-1", 0.15}, {"-2", -2},
      {"-Infinity", -inf}, {"inf", inf}, {"+INF", inf}, {"1e400", inf}, {"-1e400", -inf},
      {"1e-400", 0.0}, {"0.000000001e99999999999999999999", inf},
      {"123456789e-99999999999999999999", 0.0},
      // halfway between 1 and the next float: ties to even
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},
      {"1.00000000000000033306690738754696212708950042724609375", 1.0000000000000004}};
  for (auto [text, value] : accepted) {
    auto got = parse_float_text(text);
    // Ends the test here on a refused text, because reading an empty optional on the next line
    // would be undefined.
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, value) << text;
  }
  // Negative zero compares equal to zero, so the sign has to be checked apart from the value.
  EXPECT_TRUE(std::signbit(*parse_float_text("-1e-400")));
  EXPECT_TRUE(std::signbit(*parse_float_text("-0")));
  auto nan = parse_float_text("NaN");
  ASSERT_TRUE(nan);
  // NaN is not equal to itself, so it cannot go in the table above.
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_TRUE(std::signbit(*parse_float_text("-nan")));
  // Some of these, such as "0x10", " 1" and "nan(1)", are forms strtod would take, so handing the
  // text straight to it would not pass. Partial words like "infin" and exponents without digits
  // are refused as well.
  for (const char* text : {"1e", ".", "", "-", "+", "0x10", " 1", "1 ", "1,5", "1_0", "1..2",
                           "1.2.3", "e5", "nan(1)", "infin", "in", "1e+", "--1", "+-1", "1e5.5",
                           "0x1p3", "infinityy"}) {
    EXPECT_EQ(parse_float_text(text), std::nullopt) << text;
  }
}

}  // namespace
