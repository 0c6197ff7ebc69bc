// velk-nu inside the real Nushell 0.80, as a user sees it. Each test
// registers the plugin in a throw-away configuration of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/plugin_client.h"

namespace velk_test {
namespace {

namespace fs = std::filesystem;

std::string find_nu() {
  if (const char* env = std::getenv("VELK_NU"); env != nullptr && fs::exists(env)) return env;
  fs::path local = fs::path(VELK_SOURCE_DIR) / ".nushell/node_modules/@nushell/linux-x64/bin/nu";
  return fs::exists(local) ? local.string() : "";
}

class Nushell : public testing::Test {
 protected:
  void SetUp() override {
    nu_ = find_nu();
    if (nu_.empty()) GTEST_SKIP() << "Nushell 0.80 not found: set VELK_NU or run scripts/setup.sh";
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("velk_nu_e2e_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "xdg/nushell");
    std::ofstream(dir_ / "plugin.nu").flush();
    std::ofstream(dir_ / "config.nu") << "$env.config = {use_ansi_coloring: false}\n";
    std::ofstream(dir_ / "env.nu").flush();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs `commands` in a fresh Nushell after registering the plugin. A run
  // that hangs is killed after a minute and fails its test.
  ProcessResult nu(const std::string& commands) {
    std::string script = "register " + std::string(VELK_PLUGIN_PATH) + "; " + commands;
    ProcessResult r = run_process({nu_, "--no-std-lib", "--config", (dir_ / "config.nu").string(),
                                   "--env-config", (dir_ / "env.nu").string(), "--plugin-config",
                                   (dir_ / "plugin.nu").string(), "-c", script},
                                  "", {{"XDG_CONFIG_HOME", (dir_ / "xdg").string()}}, false,
                                  std::chrono::seconds(60));
    EXPECT_FALSE(r.timed_out) << "Nushell did not end: " << commands;
    return r;
  }

  std::string write_script(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }

  std::string nu_;
  fs::path dir_;
};

TEST_F(Nushell, ScriptTextGivesNushellValues) {
  ProcessResult r =
      nu("[(velk-nu -e 'add(1 2)') (velk-nu -e '[1.5 \"two\" [true ...]]') "
         "(velk-nu -e 'Err: \"x\"') (velk-nu -e '')] | to nuon");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[3, [1.5, two, [true]], {Enum: Err, Value: x}, []]\n");
}

TEST_F(Nushell, ScriptFileWithArguments) {
  std::string path = write_script("args.velk", "[args len(args)]\n");
  ProcessResult r = nu("velk-nu '" + path + "' [a 'b c'] | to nuon");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[[a, \"b c\"], 2]\n");
}

TEST_F(Nushell, PrintedTextDoesNotDisturbTheAnswer) {
  ProcessResult r = nu("velk-nu -e 'print(\"from the script\") 5' | to nuon");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5\n");
  EXPECT_NE(r.err.find("from the script"), std::string::npos);
}

TEST_F(Nushell, ErrorValues) {
  ProcessResult r =
      nu("[(velk-nu -e 'add(1 \"a\")' | describe) "
         "(try { velk-nu -e 'add(1 \"a\")' } catch {|e| $e.debug }) "
         "(try { velk-nu /nonexistent/x.velk } catch {|e| $e.debug })] | to nuon");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[error, \"IncorrectValue { msg: \\\"Couldn't compile velk, error: failed to compile: "
            "Wrong arguments for builtin function \\\\\\\"add\\\\\\\": int string.\\\", span: "
            "Span { start: 0, end: 0 } }\", \"FileNotFound(Span { start: 0, end: 0 })\"]\n");
}

// Nushell stops reading an answer nested deeper than it decodes, then waits
// for the plugin to end; an answer larger than a pipe holds would leave the
// plugin waiting to write the rest. Such a result comes back as an error
// value instead: the deepest list Nushell reads still comes as itself.
TEST_F(Nushell, ResultNestedTooDeeplyIsAnErrorValue) {
  const std::string large_and_deep =
      "type n []/[n]\nx: n = []\nfor i 600 x = [x]\ns = \"a\"\nfor i 17 s = add(s s)\n[x s]";
  const std::string deep_variant = "type e []/V(e)\nx: e = []\nfor i 511 x = V: x\nx";
  const std::string deepest_readable = "type n []/[n]\nx: n = []\nfor i 510 x = [x]\nx";
  auto caught = [](const std::string& script) {
    return "(try { velk-nu -e '" + script + "' } catch {|e| $e.debug })";
  };
  ProcessResult r =
      nu("[" + caught(large_and_deep) + " " + caught(deep_variant) + " (velk-nu -e '" +
         deepest_readable + "' | describe | str length)] | to nuon");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string error = "\"IncorrectValue { msg: \\\"" + kTooDeepMessage +
                            "\\\", span: Span { start: 0, end: 0 } }\"";
  // "list<" 510 times, "list<any>", ">" 510 times.
  const size_t deepest_type_length = 510 * 5 + 9 + 510;
  EXPECT_EQ(r.out, "[" + error + ", " + error + ", " + std::to_string(deepest_type_length) + "]\n");
}

TEST_F(Nushell, LabelledErrorFailsTheCall) {
  ProcessResult r = nu("velk-nu -e '1' (1)");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Can't convert to string"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("can't convert string to int"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velk_test
