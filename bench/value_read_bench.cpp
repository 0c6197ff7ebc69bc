// Reading a variable copies its value out of the cell; with payloads shared
// and copied on write the read must cost the same for any list length.
#include <benchmark/benchmark.h>

#include "script/val_data.h"

namespace script {
namespace {

VData make_list(int64_t n) {
  std::vector<VData> elements;
  elements.reserve(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) elements.push_back(VData::integer(k));
  return VData::list(VSingleType(VSingleType::Int{}), std::move(elements));
}

// Building the list once, for scale.
void BM_BuildList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(make_list(state.range(0)));
}
BENCHMARK(BM_BuildList)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

// A variable read: lock the cell, copy the value out, release.
void BM_ReadList(benchmark::State& state) {
  Cell cell = make_cell(make_list(state.range(0)));
  for (auto _ : state) {
    VData copy = [&] {
      CellLock lock(*cell);
      return lock.value().clone();
    }();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ReadList)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);

// A read followed by a change of the copy pays the one real copy.
void BM_ReadAndChange(benchmark::State& state) {
  Cell cell = make_cell(make_list(state.range(0)));
  for (auto _ : state) {
    VData copy = [&] {
      CellLock lock(*cell);
      return lock.value().clone();
    }();
    copy.mut<VDataEnum::List>()->elements.push_back(VData::integer(0));
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ReadAndChange)->Arg(1'000)->Arg(100'000);

}  // namespace
}  // namespace script
