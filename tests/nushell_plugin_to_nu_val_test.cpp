// Converting script values into Nushell values: the cases scripts cannot
// easily build (cycles, unnamed variants, very deep values).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "nushell_plugin/response.h"
#include "nushell_plugin/to_nu_val.h"
#include "script/val_data/thread.h"
#include "support/plugin_client.h"

namespace nushell_plugin {
namespace {

using script::VData;

std::string text(const AnswerBytes& answer) {
  auto m = velk_test::unpack(answer.str());
  if (!m) return "<undecodable>";
  return velk_test::value_text(std::get<velk_test::Msg::Map>(m->v)[0].second);
}

TEST(ToNuVal, VariantWithoutANameShowsItsNumber) {
  script::GlobalScriptInfo info;
  EXPECT_EQ(text(to_nu_val(VData::enum_variant(7, VData::integer(1)), info)),
            "{Enum: \"7\", Value: 1}");
}

TEST(ToNuVal, ReferenceChainBackToAHeldCellEndsInAnEmptyList) {
  script::GlobalScriptInfo info;
  // a -> [1, &b], b -> [&a, 2]: converting &a reaches a again through b.
  script::Cell a = script::make_cell(), b = script::make_cell();
  a->value = VData::tuple({VData::integer(1), VData::reference(b)});
  b->value = VData::tuple({VData::reference(a), VData::integer(2)});
  EXPECT_EQ(text(to_nu_val(VData::reference(a), info)), "[1, [[], 2]]");
  // Both values were taken out of their cells.
  EXPECT_TRUE(a->value.is_empty_tuple());
  EXPECT_TRUE(b->value.is_empty_tuple());
  // A cell that holds a reference to itself.
  script::Cell self = script::make_cell();
  self->value = VData::reference(self);
  EXPECT_EQ(text(to_nu_val(VData::reference(self), info)), "[]");
  // The locks are released: the cells can be locked again.
  script::CellLock again(*a);
  script::CellLock self_again(*self);
}

TEST(ToNuValThread, ThreadInAReferencedCellThatWritesTheCellDoesNotDeadlock) {
  script::GlobalScriptInfo info;
  script::Cell cell = script::make_cell();
  // The thread writes the cell that holds its own handle: converting the
  // reference must not hold the cell's lock while it waits for the thread.
  auto handle = script::start_script_thread([cell] {
    // Give the conversion time to reach the wait (the outcome never depends on it).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    script::CellLock lock(*cell);
    lock.value() = VData::integer(2);
    return VData::integer(3);
  });
  {
    script::CellLock lock(*cell);
    lock.value() = VData::thread(handle, script::VType(script::VSingleType::Int{}));
  }
  handle.reset();
  EXPECT_EQ(text(to_nu_val(VData::reference(cell), info)), "3");
}

TEST(ToNuVal, SharedPayloadsStayIntactForOtherHolders) {
  script::GlobalScriptInfo info;
  VData list = VData::tuple({VData::string("kept")});
  VData copy = list.clone();
  EXPECT_EQ(text(to_nu_val(std::move(copy), info)), "[\"kept\"]");
  EXPECT_EQ(list.to_string(), "[\"kept\"]");
}

// Far deeper than Nushell reads: converted and freed without deep
// recursion, and answered with the error value that says so.
TEST(ToNuVal, VeryDeepValuesConvertWithoutDeepRecursion) {
  script::GlobalScriptInfo info;
  VData v = VData::integer(1);
  for (int i = 0; i < 200000; ++i) v = VData::tuple({std::move(v)});
  EXPECT_EQ(text(to_nu_val(std::move(v), info)),
            "error IncorrectValue \"" + velk_test::kTooDeepMessage + "\"");
}

// Each script value is answered byte for byte as the Nushell value it
// stands for: both walks write through the same pieces, and this checks
// that the walk over script values puts them in the same order.
TEST(ToNuVal, WritesTheBytesOfTheNushellValue) {
  script::GlobalScriptInfo info;
  info.enum_variants["Abc"] = 3;
  auto list = [](std::vector<NuValue> vals) { return NuValue(NuValue::List{std::move(vals)}); };
  auto record = [](std::string name, NuValue inner) {
    return NuValue(
        NuValue::Record{{"Enum", "Value"}, {NuValue::String{std::move(name)}, std::move(inner)}});
  };
  auto tuple_of = [](const auto& items, auto make) {
    std::vector<VData> out;
    for (const auto& item : items) out.push_back(make(item));
    return VData::tuple(std::move(out));
  };
  auto list_of = [&](const auto& items, auto make) {
    std::vector<NuValue> out;
    for (const auto& item : items) out.push_back(NuValue(make(item)));
    return list(std::move(out));
  };
  auto ints = [](size_t n) {
    return VData::list(script::VType(script::VSingleType::Int{}),
                       std::vector<VData>(n, VData::integer(7)));
  };
  auto nu_ints = [&](size_t n) { return list(std::vector<NuValue>(n, NuValue::Int{7})); };
  auto nested = [](int depth, const auto& wrap, auto inner) {
    for (int i = 0; i < depth; ++i) inner = wrap(std::move(inner));
    return inner;
  };
  auto in_tuple = [](VData v) { return VData::tuple({std::move(v)}); };
  auto in_variant = [](VData v) { return VData::enum_variant(3, std::move(v)); };
  auto in_list = [&](NuValue v) { return list({std::move(v)}); };
  auto in_record = [&](NuValue v) { return record("Abc", std::move(v)); };

  const std::vector<int64_t> int_values = {
      0,         1,  127, 128, 255,  256,  65535,  65536,  4294967295, 4294967296,
      INT64_MAX, -1, -32, -33, -128, -129, -32768, -32769, INT32_MIN,  int64_t{INT32_MIN} - 1,
      INT64_MIN};
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> float_values = {0.0, -0.0, 1.5, 2.0, 1e300, inf, -inf, std::nan("")};
  const std::vector<size_t> text_lengths = {0, 1, 31, 32, 255, 256, 65535, 65536};
  const std::vector<size_t> list_lengths = {0, 15, 16, 65535, 65536};
  auto text = [](size_t n) { return std::string(n, 'x'); };

  struct Case {
    std::string name;
    std::function<VData()> make;
    NuValue expected;
  };
  const std::vector<Case> cases = {
      {"ints", [&] { return tuple_of(int_values, VData::integer); },
       list_of(int_values, [](int64_t i) { return NuValue::Int{i}; })},
      {"floats", [&] { return tuple_of(float_values, VData::floating); },
       list_of(float_values, [](double f) { return NuValue::Float{f}; })},
      {"texts",
       [&] { return tuple_of(text_lengths, [&](size_t n) { return VData::string(text(n)); }); },
       list_of(text_lengths, [&](size_t n) { return NuValue::String{text(n)}; })},
      {"list lengths", [&] { return tuple_of(list_lengths, ints); },
       list_of(list_lengths, nu_ints)},
      {"empty tuple", [] { return VData(); }, list({})},
      {"bools and a function",
       [] {
         return VData::tuple(
             {VData::boolean(true), VData::boolean(false), VData::function(nullptr)});
       },
       list({NuValue::Bool{true}, NuValue::Bool{false}, NuValue::Nothing{}})},
      {"variants",
       [] {
         return VData::tuple({VData::err("x"), VData::enum_variant(3, VData()),
                              VData::enum_variant(9, VData::enum_variant(0, VData::integer(1)))});
       },
       list({record("Err", NuValue::String{"x"}), record("Abc", list({})),
             record("9", record("Err", NuValue::Int{1}))})},
      {"shared payloads",
       [&] {
         // Every payload here has other holders: nothing can be taken apart.
         VData l = ints(2), s = VData::string("s"), e = VData::enum_variant(3, l);
         return VData::tuple({l, l, s, s, e, e});
       },
       list({nu_ints(2), nu_ints(2), NuValue::String{"s"}, NuValue::String{"s"},
             record("Abc", nu_ints(2)), record("Abc", nu_ints(2))})},
      {"references",
       [] {
         script::Cell a = script::make_cell(), b = script::make_cell();
         a->value = VData::tuple({VData::integer(1), VData::reference(b)});
         b->value = VData::tuple({VData::reference(a), VData::integer(2)});
         return VData::tuple({VData::reference(a), VData::reference(a), VData::reference(b)});
       },
       list({list({NuValue::Int{1}, list({list({}), NuValue::Int{2}})}), list({}), list({})})},
      {"thread",
       [] {
         auto handle =
             script::start_script_thread([] { return VData::tuple({VData::string("t")}); });
         return VData::tuple({VData::thread(handle, script::VType()), VData::integer(1)});
       },
       list({list({NuValue::String{"t"}}), NuValue::Int{1}})},
      {"deepest lists", [&] { return nested(510, in_tuple, VData()); },
       nested(510, in_list, list({}))},
      {"lists too deep", [&] { return nested(511, in_tuple, VData()); },
       nested(511, in_list, list({}))},
      {"deepest variants", [&] { return nested(510, in_variant, VData()); },
       nested(510, in_record, list({}))},
      {"variants too deep", [&] { return nested(511, in_variant, VData()); },
       nested(511, in_record, list({}))},
  };
  for (const auto& c : cases) {
    std::string got = to_nu_val(c.make(), info).str();
    std::string want = encode_value_response(c.expected);
    auto first_difference = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first;
    EXPECT_TRUE(got == want) << c.name << ": " << got.size() << " bytes for " << want.size()
                             << ", the first difference at " << first_difference - got.begin();
  }
}

}  // namespace
}  // namespace nushell_plugin
