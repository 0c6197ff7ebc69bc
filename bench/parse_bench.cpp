// Reading and parsing large scripts: the source's preprocessing into a File,
// then the parse of the whole body into the parsed tree. One script is half a
// million one-word statements, one is ordinary code with comments and
// non-ASCII texts; both are timed per byte of source.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <variant>

#include "parse/file.h"
#include "parse/parse/parse.h"

namespace {

std::string repeat(const std::string& s, int64_t n) {
  std::string out;
  // The size is reserved up front so the text is built without regrowing; n must not be negative,
  // since the cast would turn it into a huge size.
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int64_t i = 0; i < n; i++) out += s;
  return out;
}

// Each statement takes two bytes, so n = 500000 gives a source of 1,000,000 bytes.
std::string one_word_statements(int64_t n) { return repeat("1 ", n); }

// Here n counts copies of the whole snippet, eleven lines each: 5000 copies make 55,000 lines.
std::string ordinary_code(int64_t n) {
  return repeat(
      "// a greeting for each name\n"
      "fn greet(name string) add(\"grüß dich, \" name \" – schön!\")\n"
      "names = [\"Zoë\" \"Jürgen\" \"Ἀθηνᾶ\" ...]\n"
      "for n names { /* one line each */ println(greet(n)) }\n"
      "x = if eq(len(names) 3) 42 else \"forty-two\"\n"
      "kind = switch x {\n  int \"a number\"\n  string \"a text\"\n}\n"
      "t: [int string] = [1 \"€\"]\n"
      "t.0\n",
      n);
}

void read_file(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    parse::File file(text, "");
    // Letting the pointer escape keeps the compiler from dropping a File that nothing else reads.
    benchmark::DoNotOptimize(file.data.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void parse_text(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // Parsing moves the file's position, so each pass needs a new File. Its construction is timed
    // too; subtract the matching read benchmark at the same argument to estimate the parse alone.
    parse::File file(text, "");
    auto block =
        parse::parse_block_advanced(file, {.single_statement = false, .close_on_eof = true});
    if (!block.ok()) {
      state.SkipWithError(block.error().to_string(&file).c_str());
      // SkipWithError only marks the run as failed; the loop has to be left by hand.
      break;
    }
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_FileOfOneWordStatements(benchmark::State& state) {
  read_file(state, one_word_statements(state.range(0)));
}
BENCHMARK(BM_FileOfOneWordStatements)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_FileOfOrdinaryCode(benchmark::State& state) {
  read_file(state, ordinary_code(state.range(0)));
}
BENCHMARK(BM_FileOfOrdinaryCode)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ParseOneWordStatements(benchmark::State& state) {
  parse_text(state, one_word_statements(state.range(0)));
}
// The source grows fivefold between the two sizes, so a linear parse keeps bytes per second about
// level.
BENCHMARK(BM_ParseOneWordStatements)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_ParseOrdinaryCode(benchmark::State& state) {
  parse_text(state, ordinary_code(state.range(0)));
}
BENCHMARK(BM_ParseOrdinaryCode)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
