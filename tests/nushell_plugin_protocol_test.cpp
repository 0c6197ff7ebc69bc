// The plugin interface layer on its own: reading one message, decoding a
// captured request, the argument readers, Nushell's type names and the
// limits of answers (nesting, lengths).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "nushell_plugin/message_reader.h"
#include "nushell_plugin/request.h"
#include "nushell_plugin/response.h"
#include "support/plugin_client.h"

namespace nushell_plugin {
namespace {

ByteSource source_of(const std::string& bytes, size_t& pos) {
  return [&bytes, &pos](char* buf, size_t n) {
    size_t k = std::min(n, bytes.size() - pos);
    std::copy_n(bytes.data() + pos, k, buf);
    pos += k;
    return k;
  };
}

std::string from_hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Nushell's bytes for `velk-nu -e int`.
const std::string kCapturedCall = from_hex(
    "81 a8 43 61 6c 6c 49 6e 66 6f 93 a7 76 65 6c 6b 2d 6e 75 93 92 ce 00 01 46 c1 ce 00 01 46 "
    "c8 91 81 a6 53 74 72 69 6e 67 92 a3 69 6e 74 92 ce 00 01 46 cc ce 00 01 46 cf 91 92 92 a7 "
    "65 78 65 63 75 74 65 92 ce 00 01 46 c9 ce 00 01 46 cb c0 81 a5 56 61 6c 75 65 81 a7 4e 6f "
    "74 68 69 6e 67 91 92 ce 00 01 46 c1 ce 00 01 46 c8 ");

TEST(MessageReader, ReadsOneObjectAndNothingAfterIt) {
  std::string input = kCapturedCall + "rest";
  size_t pos = 0;
  auto message = read_message(source_of(input, pos));
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(*message, kCapturedCall);
  EXPECT_EQ(pos, kCapturedCall.size());
}

TEST(MessageReader, EndOfInputInsideAnObject) {
  for (size_t cut : {size_t{0}, size_t{1}, size_t{30}, kCapturedCall.size() - 1}) {
    std::string input = kCapturedCall.substr(0, cut);
    size_t pos = 0;
    auto message = read_message(source_of(input, pos));
    ASSERT_FALSE(message.ok()) << cut;
    EXPECT_TRUE(message.error().message.ends_with("failed to fill whole buffer"));
  }
}

TEST(Request, DecodesTheCapturedCall) {
  auto request = decode_request(kCapturedCall);
  ASSERT_TRUE(request.ok());
  const auto& info = std::get<CallInfo>(*request);
  EXPECT_EQ(info.name, "velk-nu");
  EXPECT_EQ(info.call.head, (Span{83649, 83656}));
  EXPECT_TRUE(info.call.has_flag("execute"));
  EXPECT_FALSE(info.call.has_flag("e"));
  EXPECT_EQ(*info.call.req_string(0), "int");
  auto beyond = info.call.req_string(1).error();
  EXPECT_EQ(LabeledError::from(beyond).msg, "Row number too large (max: 0).");
  EXPECT_FALSE(info.call.opt_strings(1)->has_value());
  EXPECT_TRUE(info.input.as<NuValue::Nothing>());
}

TEST(Request, TypeNamesAsNushellPrintsThem) {
  auto rec = [](std::vector<std::string> cols, std::vector<NuValue> vals) {
    return NuValue(NuValue::Record{std::move(cols), std::move(vals)});
  };
  auto list = [](std::vector<NuValue> vals) { return NuValue(NuValue::List{std::move(vals)}); };
  NuValue one = NuValue::Int{1};
  NuValue half = NuValue::Float{0.5};
  NuValue s = NuValue::String{"s"};
  EXPECT_EQ(type_name(list({})), "list<any>");
  EXPECT_EQ(type_name(list({one, one})), "list<int>");
  EXPECT_EQ(type_name(list({one, half})), "list<number>");
  EXPECT_EQ(type_name(list({one, s})), "list<any>");
  EXPECT_EQ(type_name(rec({}, {})), "record");
  EXPECT_EQ(type_name(rec({"a", "b"}, {one, list({s})})), "record<a: int, b: list<string>>");
  EXPECT_EQ(type_name(list({rec({"a"}, {one}), rec({"a"}, {one})})), "table<a: int>");
  EXPECT_EQ(type_name(list({rec({}, {})})), "table");
  EXPECT_EQ(type_name(NuValue(NuValue::CellPath{"a.b"})), "cell path");
  EXPECT_EQ(type_name(list({rec({"a"}, {list({rec({"b"}, {one})})})})), "table<a: table<b: int>>");
}

// Tables nested in tables, as deep as a request may hold them: each level is
// named once (a request like this must not stall the answer).
TEST(Request, TypeNameOfDeeplyNestedTables) {
  NuValue v = NuValue::Int{1};
  std::string expected = "int";
  for (int i = 0; i < 100; ++i) {
    v = NuValue(NuValue::List{{NuValue(NuValue::Record{{"a"}, {std::move(v)}})}});
    expected = "table<a: " + expected + ">";
  }
  EXPECT_EQ(type_name(v), expected);
}

// The deepest nesting of arrays in `m`, as Nushell's decoder counts it
// (the maps of enum variants do not count).
int array_depth(const velk_test::Msg& m) {
  int deepest = 0;
  if (const auto* a = std::get_if<velk_test::Msg::Array>(&m.v)) {
    for (const auto& e : *a) deepest = std::max(deepest, array_depth(e));
    return deepest + 1;
  }
  if (const auto* map = std::get_if<velk_test::Msg::Map>(&m.v)) {
    for (const auto& [k, v] : *map) deepest = std::max({deepest, array_depth(k), array_depth(v)});
  }
  return deepest;
}

const std::string kTooDeep = "error IncorrectValue \"" + velk_test::kTooDeepMessage + "\"";

struct DepthCase {
  std::string name;
  std::function<NuValue(NuValue)> wrap;  // one list or record around the value
  NuValue innermost;
  int depth;  // of the answer with 510 wraps, the most that Nushell 0.80 reads
};

// At the limit the answer goes out as it is; one wrap more, and it is the
// error value that says so.
TEST(Answer, NestedDeeperThanNushellReadsIsAnErrorValue) {
  auto list = [](NuValue v) { return NuValue(NuValue::List{{std::move(v)}}); };
  auto record = [](NuValue v) { return NuValue(NuValue::Record{{"a"}, {std::move(v)}}); };
  auto variant = [](NuValue v) {
    return NuValue(NuValue::Record{{"Enum", "Value"}, {NuValue::String{"V"}, std::move(v)}});
  };
  const std::vector<DepthCase> cases = {
      {"empty list in lists", list, NuValue::List{}, 1022},
      {"int in lists", list, NuValue::Int{1}, 1022},
      // [Error: [IncorrectValue: [msg, span]]]: three levels of its own.
      {"error in lists", list, NuValue::Error{{ShellError::IncorrectValue{"m", kNoSpan}}}, 1023},
      // Its deepest level is the empty array of inner errors.
      {"generic error in lists", list,
       NuValue::Error{{ShellError::GenericError{"l", "m", std::nullopt}}}, 1023},
      {"nothing in records", record, NuValue::Nothing{}, 1022},
      {"empty list in enum variants", variant, NuValue::List{}, 1022},
      {"error in enum variants", variant,
       NuValue::Error{{ShellError::IncorrectValue{"m", kNoSpan}}}, 1023},
  };
  for (const auto& c : cases) {
    NuValue v = c.innermost;
    for (int i = 0; i < 510; ++i) v = c.wrap(std::move(v));
    auto answer = velk_test::unpack(encode_value_response(v));
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(array_depth(*answer), c.depth) << c.name;
    EXPECT_NE(velk_test::value_text(std::get<velk_test::Msg::Map>(answer->v)[0].second), kTooDeep)
        << c.name;

    auto deeper = velk_test::unpack(encode_value_response(c.wrap(std::move(v))));
    ASSERT_TRUE(deeper) << c.name;
    EXPECT_EQ(velk_test::value_text(std::get<velk_test::Msg::Map>(deeper->v)[0].second), kTooDeep)
        << c.name;
  }
}

// A length beyond MessagePack's 32-bit fields would garble the answer (and
// Nushell would stop reading it): such an answer is the error value that
// says so. No test can hold a list of 2^32 elements, but the writer decides
// from the length before it writes any element.
TEST(Answer, LengthsBeyondMessagePackAreAnErrorValue) {
  EXPECT_TRUE(fits_msgpack_length(UINT32_MAX));
  EXPECT_FALSE(fits_msgpack_length(uint64_t{UINT32_MAX} + 1));

  const std::string too_long =
      "error IncorrectValue \"The result holds a text or list too long for Nushell to read: "
      "MessagePack holds at most 4294967295 bytes in a text and 4294967295 elements in a list.\"";
  auto answer_text = [](AnswerWriter& w) {
    auto answer = velk_test::unpack(finish_response(w).str());
    if (!answer) return std::string("<undecodable>");
    return velk_test::value_text(std::get<velk_test::Msg::Map>(answer->v)[0].second);
  };
  for (uint64_t n : {uint64_t{UINT32_MAX} + 1, uint64_t{1} << 40}) {
    AnswerWriter w = begin_value_response();
    w.list_begin(1);
    w.list_begin(n);
    w.int_value(1, kNoSpan);  // whatever follows is not written
    EXPECT_EQ(answer_text(w), too_long) << n;
  }
  AnswerWriter fits = begin_value_response();
  fits.list_begin(1);
  fits.int_value(1, kNoSpan);
  fits.end_container(kNoSpan);
  EXPECT_EQ(answer_text(fits), "[1]");
}

}  // namespace
}  // namespace nushell_plugin
