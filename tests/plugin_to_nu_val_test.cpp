// Converting script values into Nushell values: the cases scripts cannot
// easily build (cycles, unnamed variants, very deep values).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "nushell_plugin/response.h"
#include "nushell_plugin/to_nu_val.h"
#include "support/plugin_client.h"

namespace nushell_plugin {
namespace {

using script::VData;

std::string text(const NuValue& v) {
  auto m = velk_test::unpack(encode_value_response(v));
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

}  // namespace
}  // namespace nushell_plugin
