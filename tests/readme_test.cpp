// README.md stays true: it shows the layers the check reads, its reference
// names every built-in, in the list's order, each of its velk examples runs
// to the value it states, and the system's texts that it quotes are what the
// system says.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "script/builtins/builtins.h"
#include "support/plugin_client.h"
#include "support/run_script.h"
#include "support/test_lib.h"

namespace {

std::string readme() {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/README.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The README with every run of white space as one blank, so that a quoted
// text is found even where the README breaks its line.
std::string prose() {
  std::string out;
  for (char c : readme()) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && out.ends_with(' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// The text of the section under `heading` ("## ..."), up to the next one.
std::string_view section(std::string_view text, std::string_view heading) {
  const std::string start = "\n" + std::string(heading) + "\n";
  const size_t at = text.find(start);
  if (at == std::string_view::npos) return {};
  text.remove_prefix(at + start.size());
  return text.substr(0, text.find("\n## "));
}

// The built-ins that the reference lines ("- `name(...`") name, one a line.
std::string reference_names(std::string_view reference) {
  std::string names;
  std::istringstream lines{std::string(reference)};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("- `")) names += line.substr(3, line.find('(') - 3) + "\n";
  }
  return names;
}

// The body of every ```velk block.
std::vector<std::string> velk_blocks(std::string_view text) {
  const std::string_view open = "```velk\n";
  std::vector<std::string> blocks;
  for (size_t at; (at = text.find(open)) != std::string_view::npos;) {
    text.remove_prefix(at + open.size());
    const size_t end = text.find("```");
    blocks.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return blocks;
}

// "Where things live" shows the layers as src/layers.txt writes them.
TEST(Readme, LayersAreThoseTheCheckReads) {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/src/layers.txt");
  std::string layers;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') layers += line + "\n";
  }
  ASSERT_FALSE(layers.empty());
  EXPECT_NE(readme().find("```text\n" + layers + "```"), std::string::npos) << layers;
}

TEST(Readme, ReferenceNamesEveryBuiltinInListOrder) {
  std::string expected;
  for (int i = 0; i < script::kBuiltinCount; ++i) {
    expected += std::string(script::builtins::name(static_cast<script::BuiltinFunction>(i))) + "\n";
  }
  EXPECT_EQ(reference_names(section(readme(), "## Built-in functions")), expected);
}

// Each block ends with the line "// value: " and the value as velk prints it.
TEST(Readme, ExamplesRunToTheValueTheyState) {
  const std::vector<std::string> blocks = velk_blocks(readme());
  ASSERT_FALSE(blocks.empty());
  const std::string_view marker = "// value: ";
  for (const std::string& block : blocks) {
    const size_t at = block.rfind(marker);
    ASSERT_NE(at, std::string::npos) << "no stated value in:\n" << block;
    const size_t from = at + marker.size();
    const std::string stated = block.substr(from, block.find('\n', from) - from);
    auto r = velk_test::run_script(block);
    EXPECT_TRUE(r.compiled) << block;
    EXPECT_EQ(r.value, stated) << block << r.output;
  }
}

// Each text stands in the README, where a line break reads as a blank.
void expect_quoted(std::initializer_list<std::string_view> texts) {
  const std::string text = prose();
  for (std::string_view t : texts)
    EXPECT_NE(text.find(t), std::string::npos) << "not in the README: " << t;
}

// A text the README quotes and a script that makes the parser or the
// compiler say it.
struct Quote {
  const char* text;
  const char* script;
};

TEST(Readme, QuotedErrorsAreWhatTheScriptsGive) {
  const Quote quotes[] = {
      {"Cannot use variable \"square\" as it isn't defined (yet?).",
       "fn square(x int) mul(x x)\nrun(square 3)"},
      {"Cannot use function \"walk\" as it isn't defined (yet?).", "fn walk(n int) walk(n)\n1"},
      {"cannot use fixed-indexing with type float.", "t = [[1 2] \"x\"]\nt.0.1"},
      {"static value cannot safely be shared (cannot use value returned by velk-static in your "
       "code - maybe it was a reference, an enum, ...)",
       "!(velk { Err: \"x\" })"},
      {"static value cannot safely be shared", "!(velk { x = 1\n&x })"},
      {"static value cannot safely be shared", "!(velk { thread(() 1) })"},
      {"unknown macro type 'Velk', try velk-include or velk-static.", "!(Velk { 1 })"},
  };
  for (const Quote& q : quotes) {
    expect_quoted({q.text});
    auto r = velk_test::run_script(q.script);
    EXPECT_FALSE(r.compiled) << q.script;
    EXPECT_NE(r.value.find(q.text), std::string::npos) << q.script << "\ngave: " << r.value;
  }
}

// The plugin with -e, run in the directory that holds what the script
// names: that directory is not searched, VELK_LIB_DIR is.
TEST(Readme, ScriptTextFindsRelativePathsOnlyThroughLibDir) {
  namespace fs = std::filesystem;
  const std::string macro_missing =
      "can't include velk code because no file was found at that path";
  const std::string lib_missing =
      "Couldn't find a path for the library with the path 'tools/csv'. Maybe set the "
      "VELK_LIB_DIR env variable?";
  expect_quoted({"velk-nu -e '!(velk squares.velk 4)'", macro_missing, lib_missing});

  const fs::path dir = velk_test::temp_dir();
  std::ofstream(dir / "squares.velk") << "n = assume1(parse_int(assume1(get(args 0))))\n"
                                         "squares: [int ...] = [...]\n"
                                         "for i n push(&squares mul(i i))\n"
                                         "squares\n";
  fs::create_directories(dir / "tools");
  std::ofstream(dir / "tools/csv").flush();
  const std::string macro = velk_test::velk_call("!(velk squares.velk 4)", true);
  const std::string lib = velk_test::velk_call("lib tools/csv\n1", true);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  ::unsetenv("VELK_LIB_DIR");
  const std::string macro_without = velk_test::ask_plugin(macro).text;
  const std::string lib_without = velk_test::ask_plugin(lib).text;
  const std::string macro_with =
      velk_test::ask_plugin(macro, {{"VELK_LIB_DIR", dir.string()}}).text;
  fs::current_path(was);
  fs::remove_all(dir);
  EXPECT_NE(macro_without.find(macro_missing), std::string::npos) << macro_without;
  EXPECT_NE(lib_without.find(lib_missing), std::string::npos) << lib_without;
  EXPECT_EQ(macro_with, "[0, 1, 4, 9]");
}

std::string find_nu() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("VELK_NU"); env != nullptr && fs::exists(env)) return env;
  fs::path local = fs::path(VELK_SOURCE_DIR) / ".nushell/node_modules/@nushell/linux-x64/bin/nu";
  return fs::exists(local) ? local.string() : "";
}

// What Nushell 0.80 shows of a compile error, in a throw-away configuration.
TEST(Readme, CompileErrorPipedToNuonShowsOnlyNushellsText) {
  const std::string nu = find_nu();
  if (nu.empty()) GTEST_SKIP() << "Nushell 0.80 not found: set VELK_NU or run scripts/setup.sh";
  const std::string nuon_text = "can't convert error to NUON";
  expect_quoted({nuon_text, "`velk-nu s.velk | describe` gives `error`"});

  const std::filesystem::path dir = velk_test::temp_dir();
  std::ofstream(dir / "config.nu") << "$env.config = {use_ansi_coloring: false}\n";
  std::ofstream(dir / "env.nu").flush();
  std::ofstream(dir / "plugin.nu").flush();
  std::ofstream(dir / "s.velk") << "add(1 \"a\")\n";
  // A `cd` given with -c leaves the plugin's working directory where it was,
  // so the script goes by its full path.
  auto velk_nu = [&](const std::string& pipe) {
    const std::string commands = "register " + std::string(VELK_PLUGIN_PATH) + "; velk-nu '" +
                                 (dir / "s.velk").string() + "'" + pipe;
    return velk_test::run_process({nu, "--no-std-lib", "--config", (dir / "config.nu").string(),
                                   "--env-config", (dir / "env.nu").string(), "--plugin-config",
                                   (dir / "plugin.nu").string(), "-c", commands},
                                  "", {{"XDG_CONFIG_HOME", dir.string()}}, false,
                                  std::chrono::seconds(60));
  };
  const velk_test::ProcessResult nuon = velk_nu(" | to nuon");
  const velk_test::ProcessResult described = velk_nu(" | describe");
  const velk_test::ProcessResult bare = velk_nu("");
  std::filesystem::remove_all(dir);
  EXPECT_NE(nuon.err.find(nuon_text), std::string::npos) << nuon.err;
  EXPECT_EQ(nuon.err.find("Couldn't compile velk"), std::string::npos) << nuon.err;
  EXPECT_EQ(described.out, "error\n") << described.err;
  EXPECT_NE(bare.err.find("Couldn't compile velk, error: failed to compile: Wrong arguments"),
            std::string::npos)
      << bare.err;
}

}  // namespace
