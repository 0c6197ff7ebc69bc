// not, and, or, the arithmetic, eq and the numeric order, as whole scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/builtins/builtins.h"
#include "support/run_script.h"
#include "support/script_stops.h"

namespace {

using velk_test::compile_script;
using velk_test::script_value;

using velk_test::expect_values;
using Case = velk_test::ScriptCase;

// The static type of `expr`, read from the message that rejects it as the
// argument of `not` (so `expr` must not fit bool).
std::string static_type(const std::string& prelude, const std::string& expr) {
  // not accepts a bool, so an expression that fits bool would compile and leave no type to read
  // from the message.
  const std::string error = compile_script(prelude + "\nnot(" + expr + ")").error;
  const std::string head = "Wrong arguments for builtin function \"not\": ";
  // The prefix test comes first, and an empty error fails it, so back() is not reached on an empty
  // string. The returned text makes the caller's comparison fail and shows what came instead.
  if (error.rfind(head, 0) != 0 || error.back() != '.') return "unexpected: " + error;
  // The extra 1 drops the closing period, so a message ending in "int/float." yields "int/float".
  return error.substr(head.size(), error.size() - head.size() - 1);
}

// The frame's name table, beside the first group that uses it.
TEST(BuiltinsFrame, NamesAndIds) {
  namespace b = script::builtins;
  // Each id from 0 up to the count must have a name that leads back to the same id, so a duplicate
  // or misplaced entry in the table fails here.
  for (int id = 0; id < script::kBuiltinCount; ++id) {
    const auto f = static_cast<script::BuiltinFunction>(id);
    EXPECT_EQ(b::get(b::name(f)), f) << id;
  }
  EXPECT_EQ(b::get("println"), script::BuiltinFunction::Println);
  // Fixed numbers catch an entry that was inserted or moved: the round trip above would still
  // succeed if names and ids shifted together.
  EXPECT_EQ(static_cast<int>(*b::get("println")), 6);
  EXPECT_EQ(static_cast<int>(*b::get("run_command_get_bytes")), 24);
  EXPECT_EQ(static_cast<int>(*b::get("regex")), 53);
  // Lookup needs the exact name: other case, a trailing space, the empty string and a name cut one
  // letter short are all unknown.
  EXPECT_EQ(b::get("Print"), std::nullopt);
  EXPECT_EQ(b::get("print "), std::nullopt);
  EXPECT_EQ(b::get(""), std::nullopt);
  EXPECT_EQ(b::get("run_command_get_byte"), std::nullopt);
}

TEST(BuiltinsNumbers, IntegerArithmeticWraps) {
  // Results are kept modulo 2^64 and read as signed. 2^62 times 4 is 2^64, which leaves 0, and
  // 2^63 reads as the lowest integer.
  expect_values({
      {"add(9223372036854775807 1)", "-9223372036854775808"},
      {"sub(-9223372036854775808 1)", "9223372036854775807"},
      {"mul(-9223372036854775808 -1)", "-9223372036854775808"},
      {"mul(4611686018427387904 4)", "0"},
      {"pow(2 63)", "-9223372036854775808"},
      {"pow(2 64)", "0"},
      {"pow(3 5)", "243"},
      {"pow(-3 3)", "-27"},
  });
}

TEST(BuiltinsNumbers, DivisionTruncatesAndRemainderFollowsTheDividend) {
  // 7 / -2 is -3.5, cut toward zero to -3, and the remainder is 7 - (-2 * -3) = 1. The last two
  // cases hold the lowest integer with divisors whose quotient still fits, next to the stops
  // tested further down.
  expect_values({
      {"div(7 -2)", "-3"},
      {"div(-7 2)", "-3"},
      {"mod(7 -2)", "1"},
      {"mod(-7 2)", "-1"},
      {"div(-9223372036854775808 1)", "-9223372036854775808"},
      {"mod(-9223372036854775808 9223372036854775807)", "-1"},
  });
}

TEST(BuiltinsNumbers, FloatArithmetic) {
  // One float operand turns the whole operation into float arithmetic, so an integer zero as
  // divisor gives inf or NaN here instead of stopping the script. The remainder keeps the
  // dividend's sign, as it does for integers.
  expect_values({
      {"div(1.0 0)", "inf"},
      {"div(-1 0.0)", "-inf"},
      {"div(0 0.0)", "NaN"},
      {"mod(5.5 0)", "NaN"},
      {"mod(-5.5 2)", "-1.5"},
      {"mod(5.5 -2)", "1.5"},
      {"add(0.1 0.2)", "0.30000000000000004"},
      {"sub(1 0.5)", "0.5"},
  });
}

TEST(BuiltinsNumbers, IntToFloatConversionTiesToEven) {
  // 2^53 + 3 is the other direction: it lies halfway between 2^53 + 2 and 2^53 + 4 and goes up to
  // the latter. Comparisons convert the integer in the same way, so 2^53 + 1 counts as equal to
  // the float 2^53: gt is false and gtoe is true.
  expect_values({
      // 2^53 + 1 lies halfway between two floats and goes to the even one.
      {"add(9007199254740993 0.0)", "9007199254740992"},
      {"add(9007199254740995 0.0)", "9007199254740996"},
      {"gt(9007199254740993 9007199254740992.0)", "false"},
      {"gtoe(9007199254740993 9007199254740992.0)", "true"},
      {"lt(9007199254740992.0 9007199254740993)", "false"},
  });
}

TEST(BuiltinsNumbers, Powers) {
  // With two integers a negative exponent gives 0, even for the bases 1 and -1; a float base gives
  // the real power. For pow(2 4294967296) the low 32 bits of the exponent are zero, so using just
  // those would give 1 instead of 0.
  expect_values({
      {"pow(0 0)", "1"},
      {"pow(2 -1)", "0"},
      {"pow(1 -1)", "0"},
      {"pow(-1 -1)", "0"},
      {"pow(2.0 -2)", "0.25"},
      {"pow(-2.0 3)", "-8"},
      {"pow(1.5 0)", "1"},
      {"pow(4 0.5)", "2"},
      {"pow(2.0 0.5)", "1.4142135623730951"},
      // The whole exponent counts, not its low 32 bits.
      {"pow(2 4294967296)", "0"},
      {"pow(-1 4294967297)", "-1"},
      {"pow(2.0 4294967296)", "inf"},
      {"pow(2.0 -4294967296)", "0"},
      {"pow(-1.0 -9223372036854775808)", "1"},
  });
}

TEST(BuiltinsNumbers, MinMaxKeepKindsAndSkipNaN) {
  // When the kinds differ the result is a float even if the integer wins: min(1 2.0) is 1.0, which
  // eq tells apart from 1. NaN gives way to the other operand, and comes out when both are NaN.
  expect_values({
      {"eq(min(1 2.0) 1.0)", "true"},
      {"eq(min(1 2.0) 1)", "false"},
      {"eq(max(3 3) 3)", "true"},
      {"max(-5 -9)", "-5"},
      {"min(div(0 0.0) 3)", "3"},
      {"eq(min(div(0 0.0) 3) 3.0)", "true"},
      {"max(3 div(0 0.0))", "3"},
      {"min(div(0 0.0) div(0 0.0))", "NaN"},
  });
}

TEST(BuiltinsNumbers, Comparisons) {
  // Any order test with NaN is false, including NaN against itself with ltoe and gtoe. For the
  // lowest against the highest integer, a comparison by subtraction would wrap to 1 and answer
  // wrongly.
  expect_values({
      {"gt(div(0 0.0) 1)", "false"},
      {"lt(div(0 0.0) 1)", "false"},
      {"ltoe(div(0 0.0) div(0 0.0))", "false"},
      {"gtoe(div(0 0.0) div(0 0.0))", "false"},
      {"gt(-9223372036854775808 9223372036854775807)", "false"},
      {"lt(-1 0)", "true"},
      {"gtoe(2 2)", "true"},
      {"ltoe(2.5 2)", "false"},
      {"gt(1.5 1)", "true"},
  });
}

TEST(BuiltinsNumbers, LogicTextsAndEquality) {
  // eq compares kind as well as value, so 1 and 1.0 differ although the order functions above
  // accept a mix of them. add joins two strings.
  expect_values({
      {"not(true)", "false"},
      {"and(true true)", "true"},
      {"and(true false)", "false"},
      {"or(false false)", "false"},
      {"or(false true)", "true"},
      {"add(\"ab\" \"cd\")", "\"abcd\""},
      {"add(\"\" \"\")", "\"\""},
      {"add(\"h\xc3\xa9\" \"!\")", "\"h\xc3\xa9!\""},
      {"eq([1 \"a\"] [1 \"a\"])", "true"},
      {"eq(1 1.0)", "false"},
      {"eq(\"a\" \"b\")", "false"},
      {"eq(() 1 [1 ...])", "false"},
  });
}

TEST(BuiltinsNumbers, AndOrRunTheSecondArgumentOnlyWhenNeeded) {
  // Each block logs its number before giving its value. The first two are skipped because false
  // and true already decide the result, so the log gains just 3 and 4.
  EXPECT_EQ(script_value("log = [0 ...]\n"
                         "a = and(false {push(&log 1) true})\n"
                         "b = or(true {push(&log 2) false})\n"
                         "c = and(true {push(&log 3) false})\n"
                         "d = or(false {push(&log 4) true})\n"
                         "[a b c d log]"),
            "[false true false true [0 3 4 ...]]");
}

TEST(BuiltinsNumbers, BothArgumentsRunFirstToSecond) {
  // The log ends as 1, 2, 3, 4 because both calls run their arguments left to right, and 10 - 3
  // gives the 7.
  EXPECT_EQ(script_value("log = [0 ...]\n"
                         "r = sub({push(&log 1) 10} {push(&log 2) 3})\n"
                         "e = eq({push(&log 3) 1} {push(&log 4) 1})\n"
                         "[r e log]"),
            "[7 true [0 1 2 3 4 ...]]");
}

// A script that must stop at run time, with the text it must leave behind.
struct Stop {
  const char* script;
  const char* message;  // a regular expression for standard error
};

TEST(BuiltinsNumbers, IntegerStopsDeath) {
  // Unlike add, sub and mul, integer division does not wrap. The lowest integer divided by -1
  // would be 2^63, one more than the highest integer, and mod stops on the same pair.
  const Stop stops[] = {
      {"div(1 0)", "attempt to divide by zero"},
      {"div(-9223372036854775808 -1)", "attempt to divide with overflow"},
      {"mod(5 0)", "attempt to calculate the remainder with a divisor of zero"},
      {"mod(-9223372036854775808 -1)", "attempt to calculate the remainder with overflow"},
  };
  for (const Stop& s : stops) {
    EXPECT_SCRIPT_STOPS(s.script, s.message);
  }
}

// A variable that no branch assigned still holds the empty tuple: the guard
// says so instead of a bare internal error.
TEST(BuiltinsNumbers, UnassignedOperandStopsDeath) {
  // The assignment gives the variable its static type, so these scripts compile; the branch is not
  // taken, so the wrong value is met only when the script runs. Parentheses and question marks are
  // escaped because the message is a regular expression.
  const Stop stops[] = {
      {"if false x = 1 add(x 1)",
       "internal error: entered unreachable code: add on a non-number \\(was a variable read "
       "before any assignment reached it\\?\\)"},
      {"if false s = \"a\" add(\"b\" s)",
       "add on a text and a non-text \\(was a variable read before any assignment"},
      {"if false b = true not(b)", "not on a non-bool \\(was a variable read before any assignment"},
      // So does the same state reached through a switch action.
      {"if false x = 1 switch x { []/int add(x 1) }",
       "add on a non-number \\(was a variable read before any assignment"},
  };
  for (const Stop& s : stops) {
    EXPECT_SCRIPT_STOPS(s.script, s.message);
  }
}

TEST(BuiltinsNumbers, RejectedArguments) {
  const char* const head = "Wrong arguments for builtin function ";
  // Each argument type is printed with a space before it, which is why max() without arguments
  // ends in a colon and a period. add(x x) is refused although both sides have the same union,
  // because add takes two numbers or two strings and int/string is neither.
  const Case cases[] = {
      {"add(1 \"a\")", "\"add\": int string."},
      {"x = if true 1 else \"a\"\nadd(x x)", "\"add\": int/string int/string."},
      {"sub(\"a\" \"b\")", "\"sub\": string string."},
      {"add(1)", "\"add\": int."},
      {"mul(1 2 3)", "\"mul\": int int int."},
      {"not(1)", "\"not\": int."},
      {"and(true)", "\"and\": bool."},
      {"or(true 1)", "\"or\": bool int."},
      {"gt(true false)", "\"gt\": bool bool."},
      {"eq(1)", "\"eq\": int."},
      {"max()", "\"max\":."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile_script(c.script).error, std::string(head) + c.value) << c.script;
  }
}

TEST(BuiltinsNumbers, NumericResultRule) {
  // Gives x the static type int/float, since either branch may supply the value.
  const std::string either = "x = if true 1 else 2.0";
  EXPECT_EQ(static_type("", "add(1 2)"), "int");
  // A possible float leaves the result open, while a certain float on either side, as in sub(1
  // 2.0), makes it float outright.
  EXPECT_EQ(static_type(either, "add(1 x)"), "int/float");
  EXPECT_EQ(static_type(either, "mul(x 1)"), "int/float");
  EXPECT_EQ(static_type("", "sub(1 2.0)"), "float");
  EXPECT_EQ(static_type("", "max(2.0 1)"), "float");
  EXPECT_EQ(static_type("", "pow(2.0 2.0)"), "float");
  EXPECT_EQ(static_type("", "add(\"a\" \"b\")"), "string");
}

TEST(BuiltinsNumbers, NumericResultRuleExpandsCustomTypes) {
  // num and txt are new names for int and string, and the results must be printed as the types
  // they stand for.
  const std::string types = "type num int\ntype txt string\na: num = 1\nt: txt = \"a\"";
  EXPECT_EQ(static_type(types, "add(a a)"), "int");
  EXPECT_EQ(static_type(types, "div(a 2.0)"), "float");
  EXPECT_EQ(static_type(types, "add(t \"b\")"), "string");
}

TEST(BuiltinsNumbers, NumericResultRuleLetsTheEmptyTypeBeAnything) {
  // `loop []` never ends, so it has the empty type.
  EXPECT_EQ(static_type("", "add(1 loop [])"), "int/float");
  // The known float already settles the result, whatever the other side is; in the same way a
  // string partner leaves only string.
  EXPECT_EQ(static_type("", "sub(loop [] 2.0)"), "float");
  EXPECT_EQ(static_type("", "add(loop [] \"a\")"), "string");
  // With neither side known, numbers and strings both remain possible.
  EXPECT_EQ(static_type("", "add(loop [] loop [])"), "int/float/string");
}

}  // namespace
