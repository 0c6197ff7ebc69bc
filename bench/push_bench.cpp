// push through a reference: a list held once grows in place (amortised O(1)
// per push), so the time per push stays flat as the count doubles. When a
// second variable shares the list, the first push copies it once and the
// rest grow the copy.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <variant>

#include "parse/file.h"
#include "parse/script.h"

namespace {

script::RScript compile(const std::string& text) {
  parse::File file(text, "");
  auto outcome = parse::parse(file);
  return std::move(*outcome);
}

void run(benchmark::State& state, const std::string& text) {
  const script::RScript s = compile(text);
  for (auto _ : state) benchmark::DoNotOptimize(s.run({}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PushThroughReference(benchmark::State& state) {
  run(state, "items = [0 ...]\nr = &items\nfor i " + std::to_string(state.range(0)) +
                 " push(r i)\nlen(items)");
}
BENCHMARK(BM_PushThroughReference)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PushOntoASharedList(benchmark::State& state) {
  run(state, "items = [0 1 2 3 4 5 6 7 ...]\nkept = items\nfor i " +
                 std::to_string(state.range(0)) + " push(&items i)\n[len(kept) len(items)]");
}
BENCHMARK(BM_PushOntoASharedList)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
