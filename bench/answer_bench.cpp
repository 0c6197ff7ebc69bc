// Writing a script's value as the answer to Nushell: a million ints (the
// list built for each run, then consumed by the answer), the same list
// while another holder keeps it (nothing can be taken apart), and a value
// nested as deep as Nushell reads, and much deeper (cut short at the limit).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "nushell_plugin/to_nu_val.h"

namespace {

using script::VData;

VData int_list(int64_t n) {
  std::vector<VData> elements;
  elements.reserve(n);
  for (int64_t i = 0; i < n; ++i) elements.push_back(VData::integer(i));
  return VData::list(script::VType(script::VSingleType::Int{}), std::move(elements));
}

VData nested_tuples(int64_t depth) {
  VData v = VData::integer(1);
  for (int64_t i = 0; i < depth; ++i) v = VData::tuple({std::move(v)});
  return v;
}

// Answers a value made afresh for each run, since the answer consumes it.
void answer_fresh(benchmark::State& state, VData (*make)(int64_t)) {
  script::GlobalScriptInfo info;
  for (auto _ : state) {
    state.PauseTiming();
    VData v = make(state.range(0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(nushell_plugin::to_nu_val(std::move(v), info));
  }
}

void BM_AnswerIntList(benchmark::State& state) {
  answer_fresh(state, int_list);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnswerIntList)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AnswerSharedIntList(benchmark::State& state) {
  script::GlobalScriptInfo info;
  const VData list = int_list(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(nushell_plugin::to_nu_val(list.clone(), info));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnswerSharedIntList)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AnswerDeepValue(benchmark::State& state) { answer_fresh(state, nested_tuples); }
BENCHMARK(BM_AnswerDeepValue)->Arg(510)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
