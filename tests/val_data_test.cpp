// Run-time values: printing, equality, types, element access, matching,
// sharing, copy on write and deeply nested values.
#include "script/val_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "script/code_runnable.h"
#include "script/global_info.h"
#include "script/val_data/thread.h"
#include "support/shared_threads.h"
#include "support/counted_new.h"

namespace script {
namespace {

using S = VSingleType;

VData I(int64_t v) { return VData::integer(v); }
VData F(double v) { return VData::floating(v); }
VData Str(std::string v) { return VData::string(std::move(v)); }
VData B(bool v) { return VData::boolean(v); }
VData Tup(std::vector<VData> e) { return VData::tuple(std::move(e)); }
// The element type is passed separately and defaults to int whatever the elements hold, so
// Lst({Ref(c)}) below is still labelled a list of int.
VData Lst(std::vector<VData> e, VType t = S(S::Int{})) { return VData::list(std::move(t), std::move(e)); }
VData Ref(const Cell& c) { return VData::reference(c); }

// Builds a function value from one signature entry, int in and string out. That is enough for the
// printing, typing, equality and sharing checks, none of which call it.
VData function_value() {
  auto f = std::make_shared<RFunction>();
  f->input_output_map.push_back({{S::Int{}}, VType(S(S::String{}))});
  return VData::function(std::move(f));
}

TEST(VDataPrint, CanonicalTexts) {
  Cell five = make_cell(I(5));
  struct Case {
    VData v;
    std::string expected;
  };
  std::vector<Case> cases = {
      {Tup({}), "[]"},
      {Tup({I(1)}), "[1]"},
      {Tup({I(1), Str("a")}), "[1 \"a\"]"},
      {Lst({I(1), I(2)}), "[1 2 ...]"},
      {Lst({}), "[...]"},
      {Str("say \"hi\""), "\"say \"hi\"\""},
      {I(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {B(true), "true"},
      {B(false), "false"},
      {Ref(five), "&5"},
      {Tup({Lst({Tup({})}), Ref(five)}), "[[[] ...] &5]"},
      {function_value(), "fn((int string))"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.to_string(), c.expected);
}

// A name needs the table: variant 0 prints as Err with it and as its number without it. Variant 4
// has no name in a fresh table, so it falls back to the number too.
TEST(VDataPrint, EnumVariantsWithAndWithoutTables) {
  GlobalScriptInfo info;
  EXPECT_EQ(VData::enum_variant(0, I(3)).to_string(&info), "Err: 3");
  EXPECT_EQ(VData::enum_variant(0, I(3)).to_string(), "0: 3");
  EXPECT_EQ(VData::enum_variant(4, I(3)).to_string(&info), "4: 3");
}

// Floats print in plain decimal without an exponent, with enough digits to tell neighbours apart:
// 0.1 + 0.2 needs 17 digits, and 5e-324 gets 323 zeros after the point before its 5. A whole float
// prints like an integer.
TEST(VDataPrint, FloatTexts) {
  struct Case {
    double v;
    std::string expected;
  };
  std::vector<Case> cases = {
      {2.0, "2"},
      {-0.0, "-0"},
      {0.0, "0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {-1.5, "-1.5"},
      {123.456, "123.456"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(F(c.v).to_string(), c.expected) << c.v;
  std::string max = F(std::numeric_limits<double>::max()).to_string();
  // The largest double is about 1.797e308, hence 309 digits before the point. The next check
  // covers just the leading 17.
  EXPECT_EQ(max.size(), 309u);
  EXPECT_EQ(max.substr(0, 17), "17976931348623157");
}

// Numbers of different kinds differ, and so do a tuple and a list with the same elements, but a
// list's declared element type is ignored. A reference compares by the value in its cell, even
// against a plain value. Sharing a cell is no shortcut to equality: a cell holding NaN differs
// from itself.
TEST(VDataEq, Table) {
  Cell five = make_cell(I(5));
  Cell other_five = make_cell(I(5));
  Cell nan = make_cell(F(NAN));
  VData fn = function_value();
  struct Case {
    VData l, r;
    bool equal;
  };
  std::vector<Case> cases = {
      {F(NAN), F(NAN), false},
      {F(0.0), F(-0.0), true},
      {I(1), F(1.0), false},
      {F(1.0), I(1), false},
      {Lst({I(1)}, S(S::Int{})), Lst({I(1)}, S(S::String{})), true},
      {Tup({I(1), I(2)}), Lst({I(1), I(2)}), false},
      {Lst({I(1), I(2)}), Tup({I(1), I(2)}), false},
      {Tup({I(1), I(2)}), Tup({I(1)}), false},
      {Tup({I(1), Str("a")}), Tup({I(1), Str("a")}), true},
      {fn, fn.clone(), false},
      {Ref(five), I(5), true},
      {I(5), Ref(five), true},
      {Ref(five), Ref(other_five), true},
      {Ref(five), Ref(five), true},
      {Ref(nan), Ref(nan), false},
      {Tup({Ref(five)}), Tup({I(5)}), true},
      {VData::enum_variant(0, I(1)), VData::enum_variant(0, I(1)), true},
      {VData::enum_variant(0, I(1)), VData::enum_variant(1, I(1)), false},
      {Str("a"), Str("b"), false},
      {B(true), B(true), true},
  };
  // The index is in the message because several rows print the same text on both sides, such as
  // the two lists that differ in element type alone.
  for (size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(VDataEnum::eq(cases[k].l, cases[k].r), cases[k].equal)
        << "case " << k << ": " << cases[k].l.to_string() << " vs " << cases[k].r.to_string();
}

TEST(VDataType, OutSingle) {
  GlobalScriptInfo info;
  // The element type comes from the type the list was given, so an empty list still has one.
  EXPECT_EQ(Lst({}, S(S::Int{})).out_single(), S(S::List{S(S::Int{})}));
  EXPECT_EQ(Lst({I(1)}, S(S::Int{})).out_single(), S(S::List{S(S::Int{})}));
  EXPECT_EQ(Tup({I(1), Str("a")}).out().to_string(), "[int string]");
  EXPECT_EQ(VData::enum_variant(0, F(1)).out().to_string(&info), "Err(float)");
  Cell c = make_cell(Tup({I(1)}));
  // A reference's type wraps the type of the value it refers to.
  EXPECT_EQ(Ref(c).out().to_string(), "&[int]");
  EXPECT_EQ(function_value().out().to_string(), "fn((int string))");
}

TEST(VDataGet, ElementAccess) {
  // String positions count characters, not bytes: é takes two bytes in UTF-8, yet "o" is at 4 and
  // 5 is already past the end.
  EXPECT_EQ(Str("héllo").get(1)->to_string(), "\"é\"");
  EXPECT_EQ(Str("héllo").get(4)->to_string(), "\"o\"");
  EXPECT_FALSE(Str("héllo").get(5));
  Cell list = make_cell(Lst({I(7), I(8)}));
  // References and enum variants pass the index on to the value inside them. A value without
  // elements, or an index past the end, gives an empty result instead of a stop.
  EXPECT_EQ(Ref(list).get(1)->to_string(), "8");
  EXPECT_EQ(VData::enum_variant(0, Tup({I(1), I(2)})).get(1)->to_string(), "2");
  EXPECT_FALSE(I(3).get(0));
  EXPECT_FALSE(Tup({I(1)}).get(1));
}

// Matching is not a truth test: 0 and the empty string match as themselves, while false, the empty
// tuple and an error give nothing. A tuple is unwrapped to its first element, so [7] gives 7.
TEST(VDataMatches, RunTimeRule) {
  auto m = [](VData v) -> std::string {
    auto r = VDataEnum::matches(std::move(v));
    return r ? r->to_string() : "none";
  };
  EXPECT_EQ(m(Tup({I(7)})), "7");
  EXPECT_EQ(m(Tup({})), "none");
  EXPECT_EQ(m(B(false)), "none");
  EXPECT_EQ(m(B(true)), "true");
  EXPECT_EQ(m(VData::err("x")), "none");
  EXPECT_EQ(m(I(0)), "0");
  EXPECT_EQ(m(Str("")), "\"\"");
  // Agrees with the static rule: a longer tuple matches as its first element.
  EXPECT_EQ(m(Tup({I(1), Str("a")})), "1");
}

// One reference anywhere inside makes the whole value unshareable, here even two tuples down.
// Variant 3 is refused although it holds a plain integer.
TEST(VDataShare, SafeToShare) {
  Cell c = make_cell();
  EXPECT_TRUE(Tup({I(1), Str("a")}).safe_to_share());
  EXPECT_TRUE(function_value().safe_to_share());
  EXPECT_FALSE(Lst({Ref(c)}).safe_to_share());
  EXPECT_TRUE(Lst({}).safe_to_share());
  EXPECT_FALSE(VData::enum_variant(3, I(1)).safe_to_share());
  EXPECT_FALSE(Tup({Tup({I(1), Ref(c)})}).safe_to_share());
}

TEST(VDataCopy, CopiesAreIndependentButReferencesShareTheirCell) {
  VData a = Lst({I(1), I(2)});
  VData b = a.clone();
  b.mut<VDataEnum::List>()->elements.push_back(I(3));
  EXPECT_EQ(a.to_string(), "[1 2 ...]");
  EXPECT_EQ(b.to_string(), "[1 2 3 ...]");

  VData s = Str("x");
  VData t = s.clone();
  t.mut<VDataEnum::String>()->text += "y";
  EXPECT_EQ(s.to_string(), "\"x\"");
  EXPECT_EQ(t.to_string(), "\"xy\"");

  Cell cell = make_cell(I(1));
  VData r1 = Ref(cell);
  VData r2 = r1.clone();
  {
    // Assigning through the lock replaces the content of the cell itself, so r2, cloned earlier,
    // prints the new value.
    CellLock lock(*r1.as<VDataEnum::Reference>());
    lock.value() = I(9);
  }
  EXPECT_EQ(r2.to_string(), "&9");
}

// The cell holds a tuple that refers back to the same cell. Each walk must notice that it has come
// back to an open cell: printing writes "..." there, typing uses the empty tuple type, and
// comparing answers false, even for r with itself.
TEST(VDataLoops, ReferenceLoopsNeitherDeadlockNorRecurse) {
  Cell c = make_cell();
  {
    CellLock lock(*c);
    lock.value() = Tup({I(1), Ref(c)});
  }
  VData r = Ref(c);
  EXPECT_EQ(r.to_string(), "&[1 &...]");
  EXPECT_EQ(r.out().to_string(), "&[int &[]]");
  EXPECT_FALSE(VDataEnum::eq(r, r));
  EXPECT_EQ(r.get(0)->to_string(), "1");
  // A cell held by an outer operation of this thread is read, not locked.
  {
    CellLock lock(*c);
    EXPECT_TRUE(CellLock::held_by_this_thread(*c));
    EXPECT_EQ(r.get(0)->to_string(), "1");
  }
  EXPECT_FALSE(CellLock::held_by_this_thread(*c));
  // Break the loop so the cell is released.
  CellLock lock(*c);
  // The lock is declared last and so destroyed first, while c and r still keep the cell alive.
  lock.value() = VData();
}

constexpr int kDeep = 1'000'000;

TEST(VDataDeep, MillionDeepValueDropsCopiesPrintsAndCompares) {
  VData x = Tup({});
  // Moving x into the next list avoids a copy per level. The element type stays the default int,
  // so it does not grow with the depth.
  for (int k = 0; k < kDeep; ++k) x = Lst({std::move(x)});
  VData y = x.clone();
  EXPECT_TRUE(VDataEnum::eq(x, y));
  std::string text = x.to_string();
  // The innermost "[]" has 2 characters and each list around it adds 6, "[" and " ...]": one level
  // gives "[[] ...]", which is 8.
  EXPECT_EQ(text.size(), 2 + 6 * static_cast<size_t>(kDeep));
  EXPECT_TRUE(x.safe_to_share());
  x = VData();
  EXPECT_EQ(y.get(0)->get(0)->is<VDataEnum::List>(), true);
}

TEST(VDataDeep, MillionLongReferenceChainDrops) {
  VData prev = I(0);
  std::vector<Cell> keep;
  for (int k = 0; k < kDeep; ++k) {
    Cell c = make_cell(std::move(prev));
    prev = Ref(c);
    // Keeps one cell from the middle, so that the drop below has to stop there instead of running
    // to the end.
    if (k == kDeep / 2) keep.push_back(c);
  }
  EXPECT_FALSE(prev.get(0));  // follows the chain to an integer
  std::string text = prev.to_string();
  EXPECT_EQ(text, std::string(kDeep, '&') + "0");
  prev = VData();
  // A count of 1 means that the drop worked its way down from the top and released the reference
  // to this cell, leaving just the one in keep.
  EXPECT_EQ(keep.front().use_count(), 1);
}

// [t 0], where t is a finished thread whose result is the next such tuple.
VData chain_of_finished_threads(int length) {
  VData x = I(0);
  for (int k = 0; k < length; ++k) {
    // The handle is created already finished, with its result in place, so a long chain needs no
    // running threads.
    auto handle = VDataThreadEnum::to(VDataThreadEnum{VDataThreadEnum::Finished{std::move(x)}});
    x = Tup({VData::thread(std::move(handle), VType()), I(0)});
  }
  return x;
}

TEST(VDataDeep, MillionLongChainOfFinishedThreadsDrops) {
  VData x = chain_of_finished_threads(kDeep);
  x = VData();
  EXPECT_TRUE(x.is_empty_tuple());
}

// Dropping happens while a failed allocation unwinds, so it must need no
// memory of its own: every payload of these values is freed with every
// allocation failing.
TEST(VDataDeep, DroppingAllocatesNothing) {
  if (!velk_test::allocations_counted()) GTEST_SKIP() << "operator new is not this test's here";
  const size_t before = velk_test::live_bytes.load();
  {
    std::vector<VData> many;
    for (int k = 0; k < 100'000; ++k) many.push_back(Tup({I(k), Str("text"), Tup({I(k)})}));
    // Three shapes to drop: a wide list, a chain that passes through thread handles, and a nest of
    // enum variants and lists that the next loop builds in values[2].
    VData values[] = {Lst(std::move(many)), chain_of_finished_threads(10'000), Tup({})};
    for (int k = 0; k < 10'000; ++k)
      values[2] = VData::enum_variant(1, Lst({std::move(values[2])}));
    // Nothing but the drops may run while this is set, so the flag is cleared again before the
    // expectation, which may allocate.
    velk_test::fail_allocations = true;
    for (VData& v : values) v = VData();
    velk_test::fail_allocations = false;
  }
  // Leaves 64 KiB of slack for unrelated allocations, far less than the 100,000 tuples alone
  // occupy, so a leaked payload would show.
  EXPECT_LE(velk_test::live_bytes.load(), before + (size_t{64} << 10));
}

// A tuple's type contains the types of its elements, so it gets as deep as the value. The stop
// ends the process with code 101, which is why it is checked in a death test.
TEST(VDataDeathTest, TypingAVeryDeepValueStopsClearly) {
  VData x = Tup({});
  for (int k = 0; k < 100'000; ++k) x = Tup({std::move(x)});
  EXPECT_EXIT(x.out_single(), testing::ExitedWithCode(101), "value nested too deeply");
  // A list built at run time takes its element type from its elements, so
  // the type grows with the nesting (`x = [x ...]` in a loop) and is bounded.
  auto nest_lists = [] {
    VData y = Lst({});
    for (int k = 0; k < 100'000; ++k) {
      // The type must be taken in its own statement, before y is moved from: the order in which
      // call arguments are evaluated is not fixed.
      VType element(y.out_single());
      y = Lst({std::move(y)}, std::move(element));
    }
  };
  EXPECT_EXIT(nest_lists(), testing::ExitedWithCode(101), "value nested too deeply");
}

// If a comparison held the left cell's lock while waiting for the right one, these two threads
// could each wait for the other for ever. Many rounds make an overlap likely, and a deadlock would
// show as a join that never returns.
TEST(VDataThreadTest, OppositeOrderComparisonsDoNotDeadlock) {
  velk_test::SharedWithThreads sharing;  // these threads share values and cells
  Cell a = make_cell(Lst({I(1), I(2)}));
  Cell b = make_cell(Lst({I(1), I(2)}));
  VData ra = Ref(a), rb = Ref(b);
  auto compare = [](const VData& l, const VData& r) {
    for (int k = 0; k < 20000; ++k) ASSERT_TRUE(VDataEnum::eq(l, r));
  };
  std::thread t1(compare, std::cref(ra), std::cref(rb));
  std::thread t2(compare, std::cref(rb), std::cref(ra));
  t1.join();
  t2.join();
}

TEST(VDataThreadTest, CopyOnWriteAcrossThreads) {
  velk_test::SharedWithThreads sharing;  // these threads share values and cells
  VData shared = Lst({I(1)});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The clone is made on the main thread, before the new thread starts, so each thread has its
    // own value from the outset. The first mut must part it from the others: 1 element plus 1000
    // pushes gives 1001, and shared keeps its single element.
    threads.emplace_back([copy = shared.clone(), t]() mutable {
      for (int k = 0; k < 1000; ++k) copy.mut<VDataEnum::List>()->elements.push_back(I(t));
      EXPECT_EQ(copy.as<VDataEnum::List>()->elements.size(), 1001u);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared.to_string(), "[1 ...]");
}

}  // namespace
}  // namespace script
