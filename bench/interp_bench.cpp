// The interpreter on three plain workloads, each at two sizes so the growth
// shows: a counting loop, a list built with push, nested script-function calls.
#include <benchmark/benchmark.h>

#include <string>

#include "parse_main.h"
#include "script/to_runnable.h"

namespace {

script::RScript compile(const std::string& text) {
  auto compiled = script::to_runnable::to_runnable(parse_main(text), script::GlobalScriptInfo());
  return std::move(std::get<script::RScript>(compiled));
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

}  // namespace
