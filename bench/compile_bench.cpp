// Compile time of nested switches, ifs and matches, each at two depths, and
// of a script of plain functions at two sizes: the growth between the two
// shows whether the compiler's work stays in proportion to the script. The
// parse and the copy of the parsed tree stay outside the timed part.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <variant>

#include "parse_main.h"
#include "script/to_runnable.h"

namespace {

void compile(benchmark::State& state, const std::string& text) {
  const script::SFunction parsed = parse_main(text);
  for (auto _ : state) {
    state.PauseTiming();
    script::SFunction main = parsed;
    state.ResumeTiming();
    auto compiled = script::to_runnable::to_runnable(std::move(main), script::GlobalScriptInfo());
    if (!compiled.ok()) {
      state.SkipWithError(compiled.error().first.to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(compiled);
  }
}

std::string repeat(const std::string& s, int64_t n) {
  std::string out;
  for (int64_t i = 0; i < n; i++) out += s;
  return out;
}

// x has four alternatives; each level switches on all of them in one case.
void BM_NestedSwitch(benchmark::State& state) {
  const int64_t depth = state.range(0);
  compile(state, "c = true x = if c 1 else if c \"s\" else if c 0.5 else false " +
                     repeat("switch x { int/string/float/bool ", depth) + "x" +
                     repeat(" }", depth));
}
BENCHMARK(BM_NestedSwitch)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_NestedIf(benchmark::State& state) {
  const int64_t depth = state.range(0);
  compile(state, "c = true " + repeat("if c ", depth) + "1" + repeat(" else \"s\"", depth));
}
BENCHMARK(BM_NestedIf)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// The condition `o` can fail, so no level warns.
void BM_NestedMatch(benchmark::State& state) {
  const int64_t depth = state.range(0);
  compile(state, "c = true o = if c [1] else [] x = 0 " + repeat("match x { o ", depth) + "x" +
                     repeat(" }", depth));
}
BENCHMARK(BM_NestedMatch)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// Seven lines per function; each calls the one before it, in chains of at
// most 50 calls.
void BM_Functions(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string text;
  for (int64_t i = 0; i < count; i++) {
    std::string n = std::to_string(i);
    std::string tail = i % 50 == 0 ? "add(c d)" : "f" + std::to_string(i - 1) + "(c d)";
    text += "fn f" + n + "(a int b int) {\n  c = add(a b)\n  d = if gt(c 10) sub(c 1) else add(c 2)\n"
            "  l = [c d ...]\n  for x l { c = add(c x) }\n  " + tail + "\n}\n";
  }
  compile(state, text + "f" + std::to_string(count - 1) + "(1 2)");
}
BENCHMARK(BM_Functions)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
