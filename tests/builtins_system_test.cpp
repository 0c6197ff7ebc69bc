// sleep, exit, files, byte conversion and programs, through whole scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "script/builtins/os.h"
#include "support/case_name.h"
#include "support/run_script.h"

namespace {

namespace fs = std::filesystem;
using velk_test::compile_script;
using velk_test::run_script;
using velk_test::script_value;

// Both fields are text: the script's source, and its result as script_value renders it, where
// strings keep their quotes and [1 2 ...] is a list. Failures show up as values too, as Err:
// "...".
struct Case {
  const char* script;
  const char* value;
};

class SystemValue : public testing::TestWithParam<Case> {};

TEST_P(SystemValue, Is) {
  EXPECT_EQ(script_value(GetParam().script), GetParam().value) << GetParam().script;
}

// Each ill-formed UTF-8 sequence becomes one U+FFFD (EF BF BD), while the message describes the
// first one. In 97 224 128 98, byte 128 cannot follow 224, so both are replaced but the message
// names one byte at index 1. In 240 144 128 65 the first three bytes start a valid character that
// 65 breaks off, so they share one replacement. Literals are split before "b" and "A" because a
// hex escape would swallow those digits. A program killed by a signal has no exit code and gives
// [] in its place.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SystemValue,
    testing::Values(
        Case{"[sleep(0) sleep(0.0) sleep(-5) sleep(-1.5) sleep(div(0.0 0.0))]", "[[] [] [] [] []]"},
        Case{"bytes_to_string([104 105 ...])", "\"hi\""},
        Case{"bytes_to_string([255 ...])",
             "Err: [\"\xEF\xBF\xBD\" \"invalid utf-8 sequence of 1 bytes from index 0\"]"},
        Case{"bytes_to_string([195 ...])",
             "Err: [\"\xEF\xBF\xBD\" \"incomplete utf-8 byte sequence from index 0\"]"},
        // E0 80 is two invalid sequences
        Case{"bytes_to_string([97 224 128 98 ...])",
             "Err: [\"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\" \"invalid utf-8 sequence of 1 bytes from index 1\"]"},
        Case{"bytes_to_string([240 144 128 65 ...])",
             "Err: [\"\xEF\xBF\xBD" "A\" \"invalid utf-8 sequence of 3 bytes from index 0\"]"},
        Case{"string_to_bytes(assume_no_enum(bytes_to_string([-1 ...])))", "[0 ...]"},
        Case{"string_to_bytes(\"\xC3\xA9\")", "[195 169 ...]"},
        Case{"string_to_bytes(\"\")", "[...]"},
        Case{"run_command(\"printf\" [\"%s|\" \"a b\" \"'q\\\"\" ...])", "[0 \"a b|'q\"|\" \"\"]"},
        Case{"run_command(\"sh\" [\"-c\" \"printf hi; echo oops >&2; exit 2\" ...])",
             "[2 \"hi\" \"oops\n\"]"},
        Case{"run_command(\"false\")", "[1 \"\" \"\"]"},
        Case{"run_command(\"sh\" [\"-c\" \"kill -9 $$\" ...])", "[[] \"\" \"\"]"},
        // standard input is empty
        Case{"run_command(\"cat\")", "[0 \"\" \"\"]"},
        Case{"run_command_get_bytes(\"printf\" [\"\\\\377A\" ...])", "[0 [255 65 ...] [...]]"},
        Case{"run_command(\"/no/such/program\")", "Err: \"No such file or directory (os error 2)\""},
        Case{"fs_read(\"/no/such/file\")", "Err: \"No such file or directory (os error 2)\""},
        Case{"fs_list(\"/no/such/dir\")", "Err: \"No such file or directory (os error 2)\""}),
    velk_test::CaseName());

// The pause each argument asks for, without sleeping it: nothing shortens a
// pause the platform can hold.
TEST(SystemSleep, PauseIsTheWholeTimeAsked) {
  using script::builtins::Pause;
  using script::builtins::pause_of_float;
  using script::builtins::pause_of_int;
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  // The ceiling for requests too large to represent: they must give this value and not overflow
  // into a short or negative pause.
  const auto longest = seconds::max();
  EXPECT_EQ(pause_of_int(100000), (Pause{seconds(100000), {}}));
  EXPECT_EQ(pause_of_int(std::numeric_limits<int64_t>::max()), (Pause{longest, {}}));
  EXPECT_EQ(pause_of_int(0), Pause{});
  EXPECT_EQ(pause_of_int(-5), Pause{});
  // A float splits into whole seconds and a nanosecond remainder: 100000.5 gives 100000 s and
  // 500000000 ns.
  EXPECT_EQ(pause_of_float(100000.5), (Pause{seconds(100000), nanoseconds(500000000)}));
  EXPECT_EQ(pause_of_float(0.25), (Pause{{}, nanoseconds(250000000)}));
  EXPECT_EQ(pause_of_float(1e-9), (Pause{{}, nanoseconds(1)}));
  // The fraction is 999999999.9 ns, which rounds to 1000000000. That must carry into the seconds,
  // 2 + 1 = 3, to keep the nanosecond part below one second.
  EXPECT_EQ(pause_of_float(2.9999999999), (Pause{seconds(3), {}}));  // rounds up a whole second
  // 1e18 still fits a signed 64-bit count, whose limit is about 9.22e18, so it is kept exactly;
  // 1e19 does not and gets the ceiling.
  EXPECT_EQ(pause_of_float(1e18), (Pause{seconds(1'000'000'000'000'000'000), {}}));
  EXPECT_EQ(pause_of_float(1e19), (Pause{longest, {}}));
  EXPECT_EQ(pause_of_float(std::numeric_limits<double>::infinity()), (Pause{longest, {}}));
  EXPECT_EQ(pause_of_float(-1.5), Pause{});
  EXPECT_EQ(pause_of_float(-std::numeric_limits<double>::infinity()), Pause{});
  // NaN fails every ordered comparison, so a check such as x < 0 would not catch it; it still has
  // to give no pause.
  EXPECT_EQ(pause_of_float(std::nan("")), Pause{});
}

// Big outputs on both pipes at once must not stall the child.
TEST(SystemCommand, CollectsLargeOutputsOnBothStreams) {
  // 300000 bytes exceed the usual capacity of a pipe, and the child fills standard error first. A
  // parent that read standard output to its end before touching the other pipe would wait for
  // ever, with the child blocked on its write. A failure to start the program would take the Err
  // arm and give 0 instead of the two lengths.
  auto v = script_value(
      "r = run_command(\"sh\" [\"-c\" \"head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero\" ...])\n"
      "switch! r { Err(string) 0 [[]/int string string] [len(r.1) len(r.2)] }");
  EXPECT_EQ(v, "[300000 300000]");
}

// Gives each test an empty directory of its own. The process id in its name keeps test programs
// running at the same time apart, and SetUp clears whatever an earlier process with the same id
// left behind.
class SystemFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velk_system_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // `rel` must be relative, since joining an absolute path would drop dir_. A trailing slash
  // survives the join, which the directory-path cases depend on. The result is pasted into script
  // string literals without escaping.
  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  std::string value(const std::string& script) const { return script_value(script); }
  fs::path dir_;
};

TEST_F(SystemFiles, WriteCreatesParentsAndSaturates) {
  const std::string file = path("a/b/c.bin");
  EXPECT_EQ(value("fs_write(\"" + file + "\" [-5 300 65 ...])"), "[]");
  // Read back without fs_read, so that a mistake shared by writing and reading cannot hide.
  std::ifstream in(file, std::ios::binary);
  // The parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // -5 clamps to 0 and 300 to 255. The explicit length is needed because the text starts with a
  // zero byte, where a plain C string would end.
  EXPECT_EQ(bytes, std::string("\x00\xff" "A", 3));
  EXPECT_EQ(value("fs_read(\"" + file + "\")"), "[0 255 65 ...]");
  // Writing an empty list truncates the existing file, so the read in the same script finds no
  // bytes.
  EXPECT_EQ(value("fs_write(\"" + file + "\" [...])\nfs_read(\"" + file + "\")"), "[...]");
  // a parent that is a file
  EXPECT_EQ(value("fs_write(\"" + path("a/b/c.bin/d") + "\" [1 ...])"),
            "Err: \"Not a directory (os error 20)\"");
  EXPECT_EQ(value("fs_read(\"" + path("a") + "\")"), "Err: \"Is a directory (os error 21)\"");
}

// Only the path's parent and its ancestors are created, never the path
// itself, however it ends.
TEST_F(SystemFiles, WriteToADirectoryPathCreatesOnlyItsParent) {
  struct Case {
    const char* path;
    const char* error;
    std::vector<const char*> dirs;  // what the write leaves in the test directory
  } cases[] = {
      {"newdir/", "Is a directory (os error 21)", {}},
      {"a/b/", "Is a directory (os error 21)", {"a"}},
      {"c/d/.", "No such file or directory (os error 2)", {"c"}},
      {"e/f/..", "No such file or directory (os error 2)", {}},
      {"g/./", "No such file or directory (os error 2)", {}},
  };
  // For "a/b/" the last name is b, so a is created and b is not; "c/d/." likewise leaves c alone.
  // "e/f/.." leaves nothing behind, not even e.
  for (const Case& c : cases) {
    EXPECT_EQ(value("fs_write(\"" + path(c.path) + "\" [65 ...])"),
              std::string("Err: \"") + c.error + "\"")
        << c.path;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      left.push_back(fs::relative(entry.path(), dir_).string());
    // Directory iteration has no specified order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>(c.dirs.begin(), c.dirs.end())) << c.path;
    // Start the next case empty: the a left by "a/b/" would otherwise appear in the listing for
    // "c/d/.".
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

TEST_F(SystemFiles, ListWritesPathsAsGiven) {
  EXPECT_EQ(value("fs_list(\"" + dir_.string() + "\")"), "[...]");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // listed.
  std::ofstream(path("x")) << "1";
  EXPECT_EQ(value("fs_list(\"" + dir_.string() + "\")"), "[\"" + path("x") + "\" ...]");
  // A trailing slash in the argument is not doubled in the listed paths.
  EXPECT_EQ(value("fs_list(\"" + dir_.string() + "/\")"), "[\"" + path("x") + "\" ...]");
  // The println argument leaves no trace in the output, so it is not evaluated, and the listing is
  // the same as without it.
  auto r = run_script("fs_list(\"" + dir_.string() + "\" println(\"never\"))");
  EXPECT_EQ(r.value, "[\"" + path("x") + "\" ...]");
  EXPECT_EQ(r.output, "NOT YET IMPLEMENTED (TODO!): fs_list advanced filters\n");
}

TEST(SystemCompile, Rejects) {
  // Wrong argument types and counts are refused at compile time, so no exit, write or program
  // start from this list takes place.
  for (const char* s : {"sleep(\"1\")", "exit(1.5)", "exit(1 2)", "fs_list()", "fs_list(1)",
                        "fs_read()", "fs_write(\"a\")", "fs_write(\"a\" [\"x\" ...])",
                        "bytes_to_string(\"a\")", "run_command()", "run_command(\"a\" [1 ...])",
                        "run_command(\"a\" [\"b\" ...] 3)"}) {
    EXPECT_FALSE(compile_script(s).script) << s;
  }
}

class SystemExit : public testing::Test {
 protected:
  // The threadsafe style runs each death test in a freshly executed copy of the program, not in a
  // bare fork that could inherit locks held by other threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Leaves standard error uncaptured, because EXPECT_EXIT matches the child's real stream. A script
// that fails to compile returns normally, which fails the death test.
void run_uncaptured(const char* text) {
  auto c = compile_script(text);
  if (c.script) c.script->run({});
}

TEST_F(SystemExit, EndsWithTheCodesLowBits) {
  EXPECT_EXIT(run_uncaptured("exit()"), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(run_uncaptured("exit(0)"), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_uncaptured("exit(3)"), testing::ExitedWithCode(3), "");
  // The system keeps the low eight bits of an exit code: 256 & 255 is 0.
  EXPECT_EXIT(run_uncaptured("exit(256)"), testing::ExitedWithCode(0), "");
  // print's text must reach standard error before the process ends, or the match on "flushed"
  // fails.
  EXPECT_EXIT(run_uncaptured("print(\"flushed\")\nexit(4)"), testing::ExitedWithCode(4), "flushed");
}

TEST(Utf8, MaximalSubparts) {
  using base::decode_utf8_lossy;
  const std::string r = "\xEF\xBF\xBD";
  // ED allows only 80 to 9F as its second byte, so A0 does not continue it and each of the three
  // bytes is replaced on its own. F4 followed by 90 fails in the same way.
  EXPECT_EQ(decode_utf8_lossy("\xED\xA0\x80"), r + r + r);  // a surrogate
  EXPECT_EQ(decode_utf8_lossy("\xF4\x90\x80\x80"), r + r + r + r);  // beyond U+10FFFF
  EXPECT_EQ(decode_utf8_lossy("\xF0\x9F\x98"), r);  // cut short: one subpart
  EXPECT_EQ(decode_utf8_lossy("\xC0\xAF"), r + r);
  EXPECT_EQ(decode_utf8_lossy("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

// Texts are valid UTF-8, but a step over broken bytes must still stay inside.
TEST(Utf8, CharStepsStayInsideTheText) {
  // Characters start at bytes 0, 1, 3 and 7, and the size is 8. Advancing two characters from byte
  // 1 goes 1, 3, 7.
  const std::string_view text = "h\xC3\xA9\xF0\x9F\x98\x80!";
  EXPECT_EQ(base::char_count(text), 4u);
  EXPECT_EQ(base::char_len(text, 3), 4u);
  EXPECT_EQ(base::advance_chars(text, 1, 2), 7u);
  EXPECT_EQ(base::advance_chars(text, 0, 9), text.size());
  EXPECT_EQ(base::char_before(text, 7), 3u);
  // The lead byte announces four bytes but two remain, so the length is cut to what is there.
  EXPECT_EQ(base::char_len("\xF0\x9F", 0), 2u);  // cut short
  // A byte that cannot start a character still counts as one, so a loop stepping by this length
  // moves on.
  EXPECT_EQ(base::char_len("\xFF", 0), 1u);
  // With continuation bytes only, the backward step finds no lead byte and stops at the start of
  // the text.
  EXPECT_EQ(base::char_before("\x80\x80", 2), 0u);
}

}  // namespace
