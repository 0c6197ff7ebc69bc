// The value byte encoding: every tag both ways, round trips, and every way
// an answer can be broken, on bytes held in memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "libs/encoding.h"
#include "libs/pipe_io.h"

// Live and peak bytes, for the test that a long line is read in bounded
// memory.
#include "support/counted_new.h"

namespace {

using libs::BufferedReader;
using script::VData;

// A refusal comes back as text in the same string, so one comparison covers both outcomes. The
// optional that data_to_bytes returns is empty on success.
std::string encode(const VData& v) {
  std::string out;
  if (auto e = libs::data_to_bytes(v, out)) return "error: " + e->message;
  return out;
}

// Eight bytes, most significant first: be(5) is seven zero bytes and then 05. Integers, string
// lengths and variant numbers all use this form.
std::string be(uint64_t n) {
  std::string s;
  for (int shift = 56; shift >= 0; shift -= 8) s += static_cast<char>((n >> shift) & 0xFF);
  return s;
}

// The decoded value printed, or "error: " and the message.
std::string decode(std::string bytes, std::string* rest = nullptr) {
  BufferedReader in = BufferedReader::over_bytes(std::move(bytes));
  auto r = libs::data_from_bytes(in);
  // The remainder is taken before the error check, so rest is filled for failed decodes as well.
  // Asking for 1 MiB is only a way to get everything that is left, so the outcome of read_exact is
  // not looked at.
  if (rest) {
    rest->clear();
    in.read_exact(1 << 20, *rest);
  }
  if (!r.ok()) return "error: " + r.error().message;
  return r->to_string();
}

TEST(DataToBytes, EveryKind) {
  EXPECT_EQ(encode(VData::boolean(false)), "b");
  EXPECT_EQ(encode(VData::boolean(true)), "B");
  EXPECT_EQ(encode(VData::integer(-1)), "1" + std::string(8, '\xFF'));
  EXPECT_EQ(encode(VData::integer(5)), "1" + be(5));
  EXPECT_EQ(encode(VData::string("hi")), "\"" + be(2) + "hi");
  EXPECT_EQ(encode(VData::empty_tuple()), "t\n");
  // The element type int leaves no trace in the bytes; an empty list is just its tag and the end
  // mark.
  EXPECT_EQ(encode(VData::list(script::VType(script::VSingleType::Int{}), {})), "l\n");
  // Each element is preceded by a plus sign and a line feed ends the tuple, so no count is sent.
  // Strings carry their length instead and need no end mark.
  EXPECT_EQ(encode(VData::tuple({VData::integer(1), VData::boolean(true)})),
            "t+1" + be(1) + "+B\n");
  // A variant is its number followed directly by its value, with no mark between. The two closing
  // line feeds end the inner list and then the tuple.
  EXPECT_EQ(encode(VData::enum_variant(3, VData::tuple({VData::list({}, {VData::string("")})}))),
            "E" + be(3) + "t+l+\"" + be(0) + "\n\n");
}

TEST(DataToBytes, FloatTextIsShortestPositional) {
  // No exponent is written, even for large or tiny values: 1e21 becomes a one with 21 zeros. Whole
  // numbers lose the point, and the sign of negative zero is kept.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1.5, "1.5"},
               {3.0, "3"},
               {-0.0, "-0"},
               {std::numeric_limits<double>::infinity(), "inf"},
               {-std::numeric_limits<double>::infinity(), "-inf"},
               {std::nan(""), "NaN"},
               {1e21, "1000000000000000000000"},
               {1e-7, "0.0000001"},
               {0.1, "0.1"}};
  for (const Case& c : cases)
    EXPECT_EQ(encode(VData::floating(c.value)), std::string("6") + c.text + "\n") << c.text;
}

TEST(DataToBytes, RefusesFunctionsReferencesAndThreads) {
  const std::string refused = "error: cannot use functions, references or threads in LibFunctions.";
  EXPECT_EQ(encode(VData::reference(script::make_cell())), refused);
  EXPECT_EQ(encode(VData::function(nullptr)), refused);
  // Also deep inside another value.
  EXPECT_EQ(encode(VData::tuple({VData::integer(1), VData::reference(script::make_cell())})),
            refused);
}

TEST(DataFromBytes, EveryTag) {
  double bits_value = 2.5;
  uint64_t bits;
  // Copying the bytes gives the bit pattern of the double without breaking the aliasing rules, as
  // a pointer cast would. be then puts it in the order that tag 5 is read in.
  std::memcpy(&bits, &bits_value, 8);
  // The decoder accepts more than the encoder writes: integers and floats each have a binary form
  // (tags 1 and 5) and a text form (2 and 6). After an element only a line feed ends a tuple; the
  // X and the zero byte in the mixed tuple continue it just as a plus sign does. A string's length
  // counts raw bytes, so the invalid byte is one of the three although its replacement takes three
  // bytes by itself. Variant numbers are unsigned, up to 18446744073709551615.
  struct Case {
    std::string bytes;
    std::string value;
  } cases[] = {
      {"b", "false"},
      {"B", "true"},
      {"1" + std::string(8, '\xFF'), "-1"},
      {"2-17\n", "-17"},
      {"2+42\n", "42"},
      {"29223372036854775807\n", "9223372036854775807"},
      {"5" + be(bits), "2.5"},
      {"62.5\n", "2.5"},
      {"6-INF\n", "-inf"},
      {"6Infinity\n", "inf"},
      {"6nan\n", "NaN"},
      {"61e3\n", "1000"},
      {"61e400\n", "inf"},
      {"6-0\n", "-0"},
      {"\"" + be(2) + "hi", "\"hi\""},
      {"\"" + be(3) +
           "a\xFF"
           "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"t\n", "[]"},
      {"l\n", "[...]"},
      {"t+1" + be(3) + "X\"" + be(1) + "x" + std::string(1, '\0') + "B\n", "[3 \"x\" true]"},
      {"E" + be(7) + "1" + be(3), "7: 3"},
      {"E" + be(~uint64_t{0}) + "b", "18446744073709551615: false"},
      {"t+t+l\n\n\n", "[[[...]]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.value) << c.bytes;
}

TEST(DataFromBytes, TextFormsEndWithTheOutput) {
  // The end of the output closes a text number just as a line feed does, while binary forms that
  // are cut short are errors.
  EXPECT_EQ(decode("212"), "12");
  EXPECT_EQ(decode("61.25"), "1.25");
}

TEST(DataFromBytes, ReadsExactlyOneValue) {
  std::string rest;
  EXPECT_EQ(decode("t+B\nrest", &rest), "[true]");
  EXPECT_EQ(rest, "rest");
  // The line feed that ends a text number belongs to the value: it is consumed and must not show
  // up in the rest.
  EXPECT_EQ(decode("23\nrest", &rest), "3");
  EXPECT_EQ(rest, "rest");
}

TEST(DataFromBytes, ListHasTheEmptyElementType) {
  BufferedReader in = BufferedReader::over_bytes("l+1" + be(1) + "\n");
  auto r = libs::data_from_bytes(in);
  const auto* list = r->as<script::VDataEnum::List>();
  ASSERT_NE(list, nullptr);
  // The bytes name no element type, so the decoder leaves it empty even when there are elements to
  // derive it from.
  EXPECT_TRUE(list->element_type.types.empty());
  EXPECT_EQ(list->elements.size(), 1u);
}

TEST(DataFromBytes, BrokenAnswers) {
  // A string length of 2^62 is believed until the bytes run out, so it fails as ended output;
  // 2^64-1 is refused from the length alone. An unknown tag byte is shown as the character with
  // that number, so 0xE9 appears as é in UTF-8. Long number texts are quoted with their first 64
  // characters and their full length, which keeps messages short.
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"Z", "not yet implemented: data_from_bytes: found 'Z'."},
      {"\xE9", "not yet implemented: data_from_bytes: found '\xC3\xA9'."},
      {"", "a library's output ended while reading the tag of a value"},
      {"1\0\0\0", "a library's output ended while reading an integer"},
      {"5", "a library's output ended while reading a float"},
      {"\"" + be(5) + "abc", "a library's output ended while reading the bytes of a string"},
      {"\"" + be(uint64_t{1} << 62) + "abc",
       "a library's output ended while reading the bytes of a string"},
      {"\"" + be(~uint64_t{0}),
       "a library sent a string of 18446744073709551615 bytes, more than can be stored"},
      {"t+B", "a library's output ended while reading the byte after a tuple or list element"},
      {"t+", "a library's output ended while reading the tag of a value"},
      {"E" + be(1), "a library's output ended while reading the tag of a value"},
      {"2abc\n", "a library sent an integer text that is not a 64-bit decimal integer: 'abc'"},
      {"29223372036854775808\n",
       "a library sent an integer text that is not a 64-bit decimal integer: "
       "'9223372036854775808'"},
      {"2 5\n", "a library sent an integer text that is not a 64-bit decimal integer: ' 5'"},
      {"2+-5\n", "a library sent an integer text that is not a 64-bit decimal integer: '+-5'"},
      {"2\n", "a library sent an integer text that is not a 64-bit decimal integer: ''"},
      {"6nan?\n", "a library sent a float text that is not a decimal number: 'nan?'"},
      {"60x10\n", "a library sent a float text that is not a decimal number: '0x10'"},
      {"6.\n", "a library sent a float text that is not a decimal number: '.'"},
      {"61e\n", "a library sent a float text that is not a decimal number: '1e'"},
      {"2" + std::string(5000, '1') + "\n",
       "a library sent an integer text that is not a 64-bit decimal integer: '" +
           std::string(64, '1') + "...' (5000 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), "error: " + c.message) << c.bytes;
}

// Text forms of any length: what matters is the number the text writes.
TEST(DataFromBytes, LongIntTexts) {
  const std::string zeros(5000, '0');
  // Leading zeros do not count towards the size of a number, however many there are, so a limit on
  // the text's length would be wrong. The range is lopsided: 9223372036854775808 is accepted with
  // a minus sign and refused without one.
  struct Case {
    std::string text;
    std::optional<int64_t> value;  // absent: refused
  } cases[] = {
      {zeros + "42", 42},
      {"+" + zeros, 0},
      {"-" + zeros + "9223372036854775808", std::numeric_limits<int64_t>::min()},
      {zeros + "9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"1111111111111111111", 1111111111111111111},  // 19 digits
      {"-9223372036854775809", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"10000000000000000000", std::nullopt},  // 20 significant digits
      {zeros + "1" + zeros, std::nullopt},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {"+", std::nullopt},
      {"-+1", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string value = decode("2" + c.text + "\n");
    // For refused texts only the start of the message is compared, since the quoted text differs
    // from case to case.
    if (c.value)
      EXPECT_EQ(value, std::to_string(*c.value)) << c.text.substr(0, 80);
    else
      EXPECT_EQ(value.rfind("error: a library sent an integer text that is not", 0), 0u)
          << c.text.substr(0, 80) << " gave " << value;
  }
}

// A float text, or nothing when it is refused.
std::optional<double> read_float(const std::string& text) {
  BufferedReader in = BufferedReader::over_bytes("6" + text + "\n");
  auto r = libs::data_from_bytes(in);
  if (!r.ok()) return std::nullopt;
  return r->as<script::VDataEnum::Float>()->value;
}

TEST(DataFromBytes, LongFloatTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string zeros(5000, '0');
  // 1 + 2^-53 exactly: the halfway point between 1 and the next double.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  // Digits and exponent have to be weighed together: "0.", 5000 zeros and 25 make 25e-5002, and
  // e5001 brings that to 2.5. Judging either part alone would give zero or infinity. Values too
  // large become infinity and values too small become zero, both with their sign kept. A single 1
  // after the halfway text and 1000 zeros is enough to round up, so digits that are dropped must
  // still leave a mark that they were not all zero.
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {zeros + "2.5", 2.5},
      {"0." + zeros + "25e5001", 2.5},
      {"1" + zeros + "e-5000", 1.0},
      {"1e" + zeros + "3", 1000.0},
      {"0." + std::string(100000, '3'), 1.0 / 3},
      {"1" + std::string(308, '0'), 1e308},
      {"1" + std::string(309, '0'), inf},
      {"2e" + std::string(1000000, '9'), inf},
      {"-2e" + std::string(1000000, '9'), -inf},
      {"2e-" + std::string(1000000, '9'), 0.0},
      {"-1e-400", -0.0},
      {"0e99999999999999999999999", 0.0},
      {"-" + zeros, -0.0},
      {std::string(100000, '9') + "e-100000", 1.0},
      // Ties to even, decided also by digits far beyond the kept ones.
      {halfway, 1.0},
      {halfway + std::string(1000, '0'), 1.0},
      {halfway + std::string(1000, '0') + "1", 1.0000000000000002},
      {"4.9406564584124654e-324", 5e-324},
      {"+INFINITY", inf},
      {"-Inf", -inf},
  };
  for (const Case& c : cases) {
    std::optional<double> value = read_float(c.text);
    ASSERT_TRUE(value) << c.text.substr(0, 80);
    EXPECT_EQ(*value, c.value) << c.text.substr(0, 80);
    // -0.0 and 0.0 compare equal, so only the sign bit tells them apart.
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text.substr(0, 80);
  }
  ASSERT_TRUE(read_float("-nan"));
  // NaN equals nothing, itself included, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(*read_float("-nan")));
}

// Lines far longer than any buffer: the reader keeps none of them.
TEST(DataFromBytes, LongLinesReadInBoundedMemory) {
  using velk_test::live_bytes;
  using velk_test::peak_bytes;
  // Without the counting operator new the byte counters say nothing, and the limit below would
  // pass for no reason.
  if (!velk_test::allocations_counted()) GTEST_SKIP() << "operator new is not this test's here";
  const size_t length = size_t{16} << 20;
  const std::string zeros(length, '0');
  // The second row is 0.00…01 with 16 MiB of zeros, raised by an exponent one larger than their
  // count, which gives exactly 1. Its exponent is found only after the whole line has been read.
  struct Case {
    std::string bytes;
    const char* value;
  } cases[] = {
      {"2" + zeros + "42\n", "42"},
      {"60." + zeros + "1e" + std::to_string(length + 1) + "\n", "1"},
  };
  for (Case& c : cases) {
    BufferedReader in = BufferedReader::over_bytes(std::move(c.bytes));
    const size_t before = live_bytes.load();
    peak_bytes.store(before);
    auto r = libs::data_from_bytes(in);
    EXPECT_LT(peak_bytes.load() - before, size_t{64} << 10) << c.value;
    ASSERT_TRUE(r.ok()) << c.value;
    EXPECT_EQ(r->to_string(), c.value);
  }
}

TEST(DataFromBytes, FloatTextGrammar) {
  // What parse_float reads: at least one digit, at most one point, on either
  // side of it; a sign only in front and after the exponent's mark; words
  // spelt out whole.
  for (const char* text :
       {"",          "+",    "-",     ".",     "+.",  ".e5", "5.e",   "1.2.3", "1e",
        "1e+",       "e5",   "1e5.5", "1 ",    " 1",  "+-1", "1_000", "0x10",  "infinit",
        "infinityy", "nana", "in f",  "1e-+5", "1\r", "..5", "5..",   "-.e1"}) {
    // The row "1\r" matters for libraries that end lines with a carriage return and a line feed:
    // the carriage return is not stripped, and the text is refused.
    EXPECT_FALSE(read_float(text)) << "'" << text << "'";
  }
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"5.", 5},    {".5", 0.5},      {"1.e5", 100000},   {"+.5", 0.5},
               {"-5.", -5},  {"-.25e1", -2.5}, {"+1.5E+2", 150.0}, {"-0.5e-1", -0.05},
               {"007", 7.0}, {"000.000", 0.0}};
  // A refused text gives an empty optional, which equals no number, so this comparison also fails
  // on a refusal.
  for (const Case& c : cases) EXPECT_EQ(read_float(c.text), c.value) << c.text;
}

TEST(DataFromBytes, DeepNestingNeedsNoStack) {
  // Deep enough that one stack frame per level would be likely to overflow, so both decoding and
  // encoding have to track open tuples in some other way.
  const int depth = 200000;
  std::string bytes;
  for (int k = 0; k < depth; ++k) bytes += "t+";
  EXPECT_EQ(decode(bytes), "error: a library's output ended while reading the tag of a value");
  bytes += "b";
  // One line feed closes each of the 200000 open tuples. The bytes use plus signs throughout, the
  // mark the encoder writes, which is why encoding the value again can give the same bytes.
  bytes += std::string(depth, '\n');
  BufferedReader in = BufferedReader::over_bytes(bytes);
  auto r = libs::data_from_bytes(in);
  ASSERT_TRUE(r.ok());
  std::string again;
  ASSERT_FALSE(libs::data_to_bytes(*r, again));
  EXPECT_EQ(again, bytes);
}

TEST(DataBytes, RoundTripOfEveryKind) {
  // The floats include the smallest and largest finite doubles, because the shortest text must
  // still read back as the same value. Lists are built with the empty element type, as decoded
  // ones have.
  std::vector<VData> values = {
      VData::boolean(true),
      VData::integer(std::numeric_limits<int64_t>::min()),
      VData::floating(0.1),
      VData::floating(1.0 / 3),
      VData::floating(5e-324),
      VData::floating(1.7976931348623157e308),
      VData::floating(-123456.789),
      VData::string("text with \n and \xC3\xA9"),
      VData::tuple({VData::integer(1), VData::string("a"), VData::empty_tuple()}),
      VData::list({}, {VData::floating(2.5), VData::floating(-0.5)}),
      VData::enum_variant(4, VData::list({}, {VData::enum_variant(0, VData::string("e"))})),
  };
  for (const VData& v : values) {
    std::string bytes = encode(v);
    BufferedReader in = BufferedReader::over_bytes(bytes);
    auto r = libs::data_from_bytes(in);
    ASSERT_TRUE(r.ok()) << bytes;
    EXPECT_TRUE(script::VDataEnum::eq(*r, v)) << v.to_string();
  }
}

TEST(BufferedReader, LinesAreBounded) {
  BufferedReader in = BufferedReader::over_bytes("abc\n" + std::string(100, 'x') + "\nyz");
  std::string line;
  // The limit of 10 applies to each line, not to the input. The line feed is handed over as part
  // of the line.
  EXPECT_EQ(in.read_line(line, 10), BufferedReader::LineStatus::Ok);
  EXPECT_EQ(line, "abc\n");
  line.clear();
  EXPECT_EQ(in.read_line(line, 10), BufferedReader::LineStatus::TooLong);
}

}  // namespace
