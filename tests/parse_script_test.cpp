// Whole scripts through parse::parse: header lines, libraries, the body's
// end, and the texts of script errors in both printing forms.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "libs/path.h"
#include "support/test_lib.h"

namespace {

using velk_test::parse_text;
using velk_test::run_value;
using velk_test::test_lib_path;
namespace fs = std::filesystem;

// Runs whole scripts through parse_text and checks either the value they give or the failure text,
// printed once without and once with the file's tables. Together the tests pin down an order:
// header paths are looked up first, then the body is parsed, then the libraries are started.
// use_test_lib comes before parse_text where the library is to run, because parsing a script also
// starts what its header names. The path lookup itself is tested last, without the fixture, on a
// small directory tree.
class ScriptEntry : public testing::Test {
 protected:
  // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the process.
  // Ignored, the write fails with an error instead.
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
};

// The path is the rest of the line after "lib " exactly as written: a second space or a carriage
// return becomes part of it. In the last case the missing path is reported although the body is
// broken too, so lookup comes before parsing.
TEST_F(ScriptEntry, MissingHeaderPathPrintsTheSameInBothForms) {
  struct Case {
    std::string text;
    std::string path;
  } cases[] = {{"lib x\n1", "x"},
               {"\n   lib  x\n", " x"},
               {"lib x\r\n", "x\r"},
               {"lib nowhere\n((( broken body", "nowhere"}};
  for (const Case& c : cases) {
    auto r = parse_text(c.text);
    std::string expected = "Couldn't find a path for the library with the path '" + c.path +
                           "'. Maybe set the VELK_LIB_DIR env variable?";
    EXPECT_EQ(r.plain, expected) << c.text;
    EXPECT_EQ(r.with_file, expected) << c.text;
  }
}

TEST_F(ScriptEntry, LinesThatAreNotHeaders) {
  // "lib" with a tab, or alone, is script text; so is a lib line after the body began.
  for (const char* text : {"lib\tx", "lib", "1\nlib x"}) {
    auto r = parse_text(text);
    // These texts may still fail for other reasons; what counts is that no library was looked up.
    EXPECT_EQ(r.plain.find("Couldn't find a path"), std::string::npos) << text;
  }
}

TEST_F(ScriptEntry, ParseErrorsPrintWithoutExcerptInThePlainForm) {
  auto r = parse_text("x = { 1 ) }");
  const std::string message = "failed while parsing: statements cannot start with the ) character.";
  EXPECT_TRUE(r.plain.starts_with(message)) << r.plain;
  EXPECT_TRUE(r.with_file.starts_with(message)) << r.with_file;
  EXPECT_EQ(r.plain.find("x = {"), std::string::npos) << r.plain;
}

TEST_F(ScriptEntry, ParseErrorsShowTheExcerptOnlyWithTheFile) {
  auto r = parse_text("x = 1\ny = !(velk { 1 ) })");
  // The range starts at the ! in column 5 and ends at the wrong bracket in column 16, which makes
  // twelve carets. The plain form goes straight from the range to the note.
  const std::string location = "  from line 2, col. 5 to line 2, col. 16\n";
  EXPECT_NE(r.plain.find(location + "  statement was"), std::string::npos) << r.plain;
  EXPECT_NE(r.with_file.find(location + "    y = !(velk { 1 ) })\n"
                                        "        ^^^^^^^^^^^^ here  statement was"),
            std::string::npos)
      << r.with_file;
}

TEST_F(ScriptEntry, CompileErrorsNameVariantsOnlyWithTheTables) {
  auto r = parse_text("x = Some: 1\nx.add(1)");
  ASSERT_FALSE(r.script);
  EXPECT_TRUE(r.plain.starts_with("failed to compile: ")) << r.plain;
  EXPECT_EQ(r.plain.find("Some"), std::string::npos) << r.plain;
  EXPECT_NE(r.with_file.find("Some"), std::string::npos) << r.with_file;
}

TEST_F(ScriptEntry, TopLevelClosingBracketEndsTheBody) {
  // The closing bracket ends the body, so the unbalanced brackets after it cause no error.
  auto r = parse_text("5 } this (( is never read");
  EXPECT_EQ(run_value(r), "5");
}

TEST_F(ScriptEntry, HeaderOnlyScriptStartsItsLibrary) {
  velk_test::use_test_lib("ok");
  auto r = parse_text("\n  lib " + test_lib_path() + "\n");
  ASSERT_TRUE(r.script) << r.plain;
  EXPECT_EQ(r.script->info->libs.size(), 1u);
  EXPECT_NE(r.err.find("ADDING LIB: test lib v1.2"), std::string::npos);
  // A script without a body gives the empty tuple.
  EXPECT_EQ(run_value(r), "[]");
}

TEST_F(ScriptEntry, LibraryCallsFromAScript) {
  velk_test::use_test_lib("ok");
  auto r = parse_text("lib " + test_lib_path() +
                      "\n[sum(2 3) variant(Yes: 4) dup() answer(10) echo([1 \"a\"])]");
  ASSERT_TRUE(r.script) << r.with_file;
  // The five calls fill the list in order. The result of answer prints as "7: 3", with its variant
  // shown by number.
  EXPECT_EQ(run_value(r), "[5 Yes: 4 2 7: 3 [1 \"a\"]]");
}

TEST_F(ScriptEntry, RelativeHeaderPathsBesideTheScript) {
  velk_test::use_test_lib("ok");
  fs::path script = fs::path(VELK_TEST_PROGRAM_DIR) / "some_script.velk";
  auto r = parse_text("lib velk_test_lib\nsum(1 1)", script);
  EXPECT_EQ(run_value(r), "2");
}

TEST_F(ScriptEntry, LaterLibraryHidesEarlierFunctions) {
  velk_test::use_test_lib("ok");
  std::string lib = "lib " + test_lib_path() + "\n";
  auto r = parse_text(lib + lib + "sum(1 2)");
  ASSERT_TRUE(r.script) << r.plain;
  EXPECT_EQ(r.script->info->libs.size(), 2u);
  // Each entry pairs the library's place in the header with the function's place in that library.
  // Loading the same library twice leaves the names pointing at library 1, the second one.
  EXPECT_EQ(r.script->info->lib_fns.at("sum"), (std::pair<uint64_t, uint64_t>{1, 0}));
  EXPECT_EQ(r.script->info->lib_fns.at("dup"), (std::pair<uint64_t, uint64_t>{1, 10}));
}

TEST_F(ScriptEntry, FailedStartReleasesEarlierLibraries) {
  std::string record = velk_test::use_test_lib("ok");
  // The first library is already running when the second cannot be spawned, so the failure has to
  // shut the first one down again.
  auto r = parse_text("lib " + test_lib_path() + "\nlib /nonexistent/lib\n1");
  EXPECT_EQ(r.plain,
            "Unable to load library /nonexistent/lib: couldn't spawn child process: No such file "
            "or directory.");
  // This error has no place in the script, so the file adds nothing to its text.
  EXPECT_EQ(r.with_file, r.plain);
  EXPECT_TRUE(velk_test::wait_for_closed(record));
}

TEST_F(ScriptEntry, BodyParseErrorStartsNothing) {
  std::string record = velk_test::use_test_lib("ok");
  auto r = parse_text("lib " + test_lib_path() + "\n[1 2");
  EXPECT_TRUE(r.plain.starts_with("failed while parsing: "));
  // The library path is valid, but no record appears: the body failed to parse before anything was
  // started.
  EXPECT_FALSE(fs::exists(record));
}

TEST(PathLookup, Rules) {
  fs::path dir = velk_test::temp_dir();
  fs::create_directories(dir / "scripts" / "sub");
  fs::create_directories(dir / "libdir");
  std::ofstream(dir / "scripts" / "a");
  std::ofstream(dir / "libdir" / "a");
  std::ofstream(dir / "libdir" / "b");
  std::ofstream(dir / "scripts" / "s.velk");
  fs::create_symlink(dir / "scripts" / "s.velk", dir / "libdir" / "link.velk");
  ::setenv("VELK_LIB_DIR", (dir / "libdir").c_str(), 1);
  using libs::path::path_from_string;
  fs::path script = dir / "scripts" / "s.velk";

  // An absolute path comes back as it is, without a check that it exists.
  EXPECT_EQ(path_from_string("/no/such/file", script), fs::path("/no/such/file"));
  // The name exists in both directories, and the one beside the script wins over VELK_LIB_DIR.
  EXPECT_EQ(path_from_string("a", script), dir / "scripts" / "a");
  EXPECT_EQ(path_from_string("b", script), dir / "libdir" / "b");
  // With no script path, VELK_LIB_DIR still serves.
  EXPECT_EQ(path_from_string("b", ""), dir / "libdir" / "b");
  EXPECT_EQ(path_from_string("c", script), std::nullopt);
  // An empty name joins to the script's own directory, which exists, so it counts as found.
  EXPECT_EQ(path_from_string("", script), dir / "scripts" / "");
  // A linked script looks beside its target.
  EXPECT_EQ(path_from_string("sub", dir / "libdir" / "link.velk"), dir / "scripts" / "sub");
  ::setenv("VELK_LIB_DIR", "\xFF", 1);
  // A variable that is not valid UTF-8 gives no directory to search, and b does not lie beside the
  // script.
  EXPECT_EQ(path_from_string("b", script), std::nullopt);
  ::unsetenv("VELK_LIB_DIR");
  EXPECT_EQ(path_from_string("b", ""), std::nullopt);
}

}  // namespace
