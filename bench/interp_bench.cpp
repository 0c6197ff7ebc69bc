// The interpreter on plain workloads, each at two sizes so the growth shows:
// a counting loop, a list built with push, nested script-function calls, a
// list read with a branch, elements of two lists multiplied, a call through
// a function value, texts compared, a text grown a piece at a time, a `for`
// over the characters of a text, the counting loop once a script thread has
// come and gone, and a text grown while a thread lives.
#include <benchmark/benchmark.h>

#include <string>

#include "parse_main.h"
#include "script/to_runnable.h"

namespace {

script::RScript compile(const std::string& text) {
  auto compiled = script::to_runnable::to_runnable(parse_main(text), script::GlobalScriptInfo());
  return std::move(*compiled);
}

void run(benchmark::State& state, const std::string& text) {
  script::RScript s = compile(text);
  for (auto _ : state) benchmark::DoNotOptimize(s.run({}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CountingLoop(benchmark::State& state) {
  run(state, "n = 0 for i " + std::to_string(state.range(0)) + " n = add(n 1) n");
}
BENCHMARK(BM_CountingLoop)->Arg(1000)->Arg(100000);

void BM_PushLoop(benchmark::State& state) {
  run(state, "l = [0 ...] for i " + std::to_string(state.range(0)) + " push(&l i) len(l)");
}
BENCHMARK(BM_PushLoop)->Arg(1000)->Arg(100000);

// Each pass makes three nested script calls.
void BM_NestedCalls(benchmark::State& state) {
  run(state,
      "fn a(x int) add(x 1) fn b(x int) a(a(x)) fn c(x int) b(x) n = 0 for i " +
          std::to_string(state.range(0)) + " n = c(n) n");
}
BENCHMARK(BM_NestedCalls)->Arg(1000)->Arg(100000);

void BM_ListReadAndBranch(benchmark::State& state) {
  run(state, "l = [3 1 4 1 5 9 2 6 ...] c = 0 for i " + std::to_string(state.range(0)) +
                 " { v = get(l mod(i 8)) c = if gt(v.assume1() 3) add(c 1) else c } c");
}
BENCHMARK(BM_ListReadAndBranch)->Arg(1000)->Arg(100000);

// Each pass multiplies an element of each of two lists and adds it up.
void BM_ElementProducts(benchmark::State& state) {
  run(state, "a = [1 2 3 4 5 6 7 8 ...] b = [8 7 6 5 4 3 2 1 ...] s = 0 for i " +
                 std::to_string(state.range(0)) +
                 " { k = mod(i 8) s = add(s mul(assume1(get(a k)) assume1(get(b k)))) } s");
}
BENCHMARK(BM_ElementProducts)->Arg(1000)->Arg(100000);

void BM_RunThroughAValue(benchmark::State& state) {
  run(state,
      "f = (x int) add(x 1) n = 0 for i " + std::to_string(state.range(0)) + " n = run(f n) n");
}
BENCHMARK(BM_RunThroughAValue)->Arg(1000)->Arg(100000);

void BM_TextEquality(benchmark::State& state) {
  run(state, "a = \"some text\" b = \"some text\" n = 0 for i " + std::to_string(state.range(0)) +
                 " if eq(a b) n = add(n 1) n");
}
BENCHMARK(BM_TextEquality)->Arg(1000)->Arg(100000);

void BM_TextGrowth(benchmark::State& state) {
  run(state, "s = \"\" for i " + std::to_string(state.range(0)) + " s = add(s \"x\") len(s)");
}
BENCHMARK(BM_TextGrowth)->Arg(1000)->Arg(100000);

// A text literal of `chars` characters, one to four bytes each.
std::string mixed_text(int64_t chars) {
  static const char* const kChars[] = {"a", "\u00e9", "\u20ac", "\U0001F600"};
  std::string text = "\"";
  for (int64_t i = 0; i < chars; ++i) text += kChars[i % 4];
  return text + "\"";
}

void BM_ForOverText(benchmark::State& state) {
  run(state, "n = 0 for c " + mixed_text(state.range(0)) + " n = add(n 1) n");
}
BENCHMARK(BM_ForOverText)->Arg(1000)->Arg(100000);

// Registered last, since a thread starts in them. Once the thread has
// ended, cells go without locks again.
void BM_CountingLoopAfterAThread(benchmark::State& state) {
  static const bool ended = [] {
    compile("f = () 0 await(thread(f))").run({});
    return true;
  }();
  (void)ended;
  run(state, "n = 0 for i " + std::to_string(state.range(0)) + " n = add(n 1) n");
}
BENCHMARK(BM_CountingLoopAfterAThread)->Arg(1000)->Arg(100000);

// A thread lives on for the rest of the process; the text, which only the
// main body names, still grows in place without locks.
void BM_TextGrowthWhileAThreadLives(benchmark::State& state) {
  static const script::VData sleeper = compile("thread(() { sleep(3600) 0 })").run({});
  (void)sleeper;
  run(state, "s = \"\" for i " + std::to_string(state.range(0)) + " s = add(s \"x\") len(s)");
}
BENCHMARK(BM_TextGrowthWhileAThreadLives)->Arg(1000)->Arg(100000);

}  // namespace
