// Converting script values into Nushell values: the cases scripts cannot
// easily build (cycles, unnamed variants, very deep values).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "nushell_plugin/response.h"
#include "nushell_plugin/to_nu_val.h"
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

// The one-pass answer is byte for byte the answer of the two-step path.
TEST(ToNuVal, OnePassWritesTheTwoStepBytes) {
  script::GlobalScriptInfo info;
  info.enum_variants["Abc"] = 3;
  auto ints = [](std::vector<int64_t> is) {
    std::vector<VData> out;
    for (int64_t i : is) out.push_back(VData::integer(i));
    return VData::tuple(std::move(out));
  };
  auto n_ints = [](size_t n) {
    std::vector<VData> out(n, VData::integer(7));
    return VData::list(script::VType(script::VSingleType::Int{}), std::move(out));
  };
  auto nested = [](int depth, std::function<VData(VData)> wrap, VData inner) {
    for (int i = 0; i < depth; ++i) inner = wrap(std::move(inner));
    return inner;
  };
  auto in_tuple = [](VData v) { return VData::tuple({std::move(v)}); };
  auto in_variant = [](VData v) { return VData::enum_variant(3, std::move(v)); };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::string, std::function<VData()>>> cases = {
      {"ints", [&] {
         return ints({0, 1, 127, 128, 255, 256, 65535, 65536, 4294967295, 4294967296, INT64_MAX,
                      -1, -32, -33, -128, -129, -32768, -32769, INT32_MIN,
                      int64_t{INT32_MIN} - 1, INT64_MIN});
       }},
      {"floats", [&] {
         return VData::tuple({VData::floating(0.0), VData::floating(-0.0), VData::floating(1.5),
                              VData::floating(2.0), VData::floating(1e300), VData::floating(inf),
                              VData::floating(-inf), VData::floating(std::nan(""))});
       }},
      {"bools", [] { return VData::tuple({VData::boolean(true), VData::boolean(false)}); }},
      {"strings", [] {
         std::vector<VData> out;
         for (size_t n : {0, 1, 31, 32, 255, 256, 65535, 65536}) out.push_back(VData::string(std::string(n, 'x')));
         out.push_back(VData::string("h\xc3\xa9"));
         return VData::tuple(std::move(out));
       }},
      {"empty tuple", [] { return VData(); }},
      {"empty list", [&] { return n_ints(0); }},
      {"list lengths", [&] { return VData::tuple({n_ints(15), n_ints(16), n_ints(65535), n_ints(65536)}); }},
      {"function", [] { return VData::tuple({VData::function(nullptr), VData::integer(1)}); }},
      {"variants", [] {
         return VData::tuple({VData::err("x"), VData::enum_variant(3, VData()),
                              VData::enum_variant(9, VData::enum_variant(0, VData::integer(1)))});
       }},
      {"shared payloads", [&] {
         VData list = n_ints(3);
         VData text = VData::string("s");
         VData variant = VData::enum_variant(3, list.clone());
         return VData::tuple({list.clone(), list.clone(), text.clone(), text.clone(), variant.clone(), variant.clone()});
       }},
      {"references", [] {
         script::Cell a = script::make_cell(), b = script::make_cell();
         a->value = VData::tuple({VData::integer(1), VData::reference(b)});
         b->value = VData::tuple({VData::reference(a), VData::integer(2)});
         return VData::tuple({VData::reference(a), VData::reference(a), VData::reference(b)});
       }},
      {"thread", [] {
         auto handle = script::start_script_thread([] { return VData::tuple({VData::string("t")}); });
         return VData::tuple({VData::thread(handle, script::VType()), VData::integer(1)});
       }},
      {"deepest lists", [&] { return nested(510, in_tuple, VData()); }},
      {"lists too deep", [&] { return nested(511, in_tuple, VData::integer(1)); }},
      {"deepest variants", [&] { return nested(510, in_variant, VData()); }},
      {"variants too deep", [&] { return nested(511, in_variant, VData()); }},
      {"mixed deep", [&] { return nested(300, [&](VData v) { return in_tuple(in_variant(std::move(v))); }, VData()); }},
  };
  for (const auto& [name, make] : cases) {
    std::string two_step = encode_value_response(to_nu_value_tree(make(), info));
    std::string one_pass = to_nu_val(make(), info).str();
    EXPECT_EQ(one_pass, two_step) << name;
  }
}

}  // namespace
}  // namespace nushell_plugin
