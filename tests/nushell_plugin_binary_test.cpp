// The plugin binary end to end: Nushell's request bytes on its standard
// input, its answer decoded from its standard output.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/case_name.h"
#include "support/plugin_client.h"

namespace velk_test {
namespace {

// Each pair of digits becomes one byte: "81a9" gives 0x81, then 0xa9. The step of two leaves no
// room for separators, so a space in the text would shift each later pair. A single digit left at
// the end is dropped, and a pair that does not start as hex makes std::stoi throw.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The signature answer Nushell 0.80 registers, byte for byte.
const std::string kSignatureAnswer = from_hex(
    "81a95369676e61747572659192dc0011"
    "a776656c6b2d6e75a0a0909195a47665"
    "6c6bd946746865207061746820746f20"
    "746865202e76656c6b2066696c652074"
    "6f2072756e206f72207468652076656c"
    "6b20736f7572636520636f6465206966"
    "202d6520697320736574a6537472696e"
    "67c0c09195a461726773d94474686520"
    "617267756d656e747320706173736564"
    "20746f207468652076656c6b2070726f"
    "6772616d2e2064656661756c74732074"
    "6f20616e20656d707479206c6973742e"
    "81a44c697374a6537472696e67c0c0c0"
    "c29297a468656c70a168c0c2d9294469"
    "73706c6179207468652068656c70206d"
    "65737361676520666f72207468697320"
    "636f6d6d616e64c0c097a76578656375"
    "7465a165c0c2d949696e737465616420"
    "6f662072656164696e672066726f6d20"
    "612066696c652c20696e746572707265"
    "7420746865202776656c6b2720696e70"
    "757420617320736f7572636520636f64"
    "65c0c0a3416e79a3416e7990c2c2c2c2"
    "a744656661756c7490");

// A scratch directory of this test program's own.
std::filesystem::path scratch() {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  auto dir =
      std::filesystem::temp_directory_path() / ("velk_plugin_binary_" + std::to_string(::getpid()));
  // An existing directory is no error here, so write_file can call this again for each file.
  std::filesystem::create_directories(dir);
  return dir;
}

// Called inside the INSTANTIATE lists below, so the files are written when gtest registers the
// tests, before the first test body runs. A name used twice would overwrite the earlier file, and
// both cases would then read the later bytes.
std::string write_file(const std::string& name, const std::string& bytes) {
  auto path = scratch() / name;
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete before its path is handed to a plugin process.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

TEST(PluginBinary, SignatureIsTheRegisteredBlockByteForByte) {
  // Checks the literal above before the plugin: 23 rows of 16 bytes and a last row of 9 make 377.
  // A digit pair lost while editing fails here instead of looking like a wrong answer.
  ASSERT_EQ(kSignatureAnswer.size(), 377u);
  PluginAnswer a = ask_plugin(kSignatureRequest);
  EXPECT_EQ(a.process.status, 0);
  // The raw output starts with the announcement of the encoding, a length byte of 7 and then the
  // seven letters of "msgpack". The answer follows it directly.
  EXPECT_EQ(a.process.out, std::string("\x07msgpack") + kSignatureAnswer);
}

TEST(PluginBinary, HelpTextFromTheSignature) {
  for (const char* flag : {"--help", "-h"}) {
    // Standard input is empty, so the help has to come from the flag alone, without waiting for a
    // request.
    ProcessResult r = run_process({VELK_PLUGIN_PATH, flag}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Nushell Plugin\nEncoder: msgpack\n\nCommand: velk-nu\nUsage:\n > \n\n"
              "\x1b[32mFlags\x1b[0m:\n"
              "  \x1b[36m-h\x1b[39m,\x1b[0m \x1b[36m--help\x1b[0m - Display the help message for "
              "this command\n"
              "  \x1b[36m-e\x1b[39m,\x1b[0m \x1b[36m--execute\x1b[0m - instead of reading from a "
              "file, interpret the 'velk' input as source code\n"
              "\nParameters:\n"
              "  velk <string>: the path to the .velk file to run or the velk source code if -e "
              "is set\n"
              "  (optional) args <list<string>>: the arguments passed to the velk program. "
              "defaults to an empty list.\n"
              "======================\n\n");
  }
}

// One exchange with the plugin. The name tells the cases apart in test output, so it has to be
// unique within its INSTANTIATE list.
struct Case {
  std::string name;
  std::string request;
  // The decoded answer as text, not its bytes. A labelled error reads as message, label and span,
  // with "none" where there is no span; an error value starts with "error" and its kind.
  std::string answer;
};
// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PluginAnswers : public testing::TestWithParam<Case> {};

TEST_P(PluginAnswers, Answer) {
  // Setting VELK_LIB_DIR to a directory that does not exist keeps a developer's own setting from
  // reaching the plugin, which would make library_not_found depend on the machine.
  PluginAnswer a = ask_plugin(GetParam().request, {{"VELK_LIB_DIR", "/nonexistent"}});
  // Status 0 is expected for the error cases too: a bad argument or a script that does not compile
  // is reported inside the answer, not by the exit status.
  EXPECT_EQ(a.process.status, 0) << a.process.err;
  EXPECT_EQ(a.text, GetParam().answer) << a.process.err;
}

const std::string kCompileFailure = "x = (";

// The cases also fix the order of the checks: the file is read first, then the source is compiled,
// then the arguments are looked at, so the earliest failure is the one reported. Spans must come
// back unchanged: nu_int(5, 18, 19) is reported at 18..19. In nul_in_the_path the part before the
// NUL names a file that exists, so a path cut off at the NUL would give 1 instead of FileNotFound.
INSTANTIATE_TEST_SUITE_P(
    FailureForms, PluginAnswers,
    testing::Values(
        Case{"no_positional", call_request({}, true),
             "labeled: Error - Add to LabeledError From<ShellError> | Row number too large (empty "
             "content). | none"},
        Case{"velk_is_an_int", call_request({nu_int(5, 18, 19)}, true),
             "labeled: Can't convert to string | can't convert string to int | 18..19"},
        Case{"velk_is_nothing", call_request({nu_nothing(18, 24)}, false),
             "labeled: Can't convert to string | can't convert string to nothing | 18..24"},
        Case{"missing_file", velk_call("/nonexistent/dir/x.velk", false), "error FileNotFound"},
        Case{"directory", velk_call("/", false), "error FileNotFound"},
        Case{"not_utf8_file", velk_call(write_file("bad.velk", "1\xff\xfe"), false),
             "error FileNotFound"},
        Case{"nul_in_the_path",
             velk_call(write_file("one.velk", "1") + std::string(1, '\0') + "x", false),
             "error FileNotFound"},
        Case{"args_are_not_looked_at_for_a_missing_file",
             call_request({nu_string("/nonexistent.velk"), nu_int(1, 30, 31)}, false),
             "error FileNotFound"},
        Case{"library_not_found", velk_call("lib nolib_here\n1", true),
             "error IncorrectValue \"Couldn't compile velk, error: Couldn't find a path for the "
             "library with the path 'nolib_here'. Maybe set the VELK_LIB_DIR env variable?\""},
        Case{"compile_error_beats_bad_args",
             call_request({nu_string("add(1 \"a\")"), nu_int(3, 30, 31)}, true),
             "error IncorrectValue \"Couldn't compile velk, error: failed to compile: Wrong "
             "arguments "
             "for builtin function \\\"add\\\": int string.\""},
        Case{"args_not_a_list", call_request({nu_string("1"), nu_int(3, 30, 31)}, true),
             "labeled: Can't convert to string | can't convert string to int | 30..31"},
        Case{"args_null", call_request({nu_string("1"), nu_nothing(30, 34)}, true),
             "labeled: Can't convert to string | can't convert string to nothing | 30..34"},
        Case{"args_element_not_a_string",
             call_request({nu_string("1"),
                           nu_list({nu_string("a", 31, 32), nu_int(2, 33, 34)}, 30, 35)},
                          true),
             "labeled: Can't convert to string | can't convert string to int | 33..34"}),
    velk_test::CaseName());

// In large_script_file the leading 1, 65533 spaces and the quote fill offsets 0 to 65534, so the
// two bytes of the accented letter sit at 65535 and 65536, on either side of the 64 KiB boundary.
// Changing the number of spaces moves them off it. The expected "end" is the last expression,
// which proves the file was read to its end.
INSTANTIATE_TEST_SUITE_P(
    Values, PluginAnswers,
    testing::Values(
        Case{"int", velk_call("1", true), "1"}, Case{"empty_script", velk_call("", true), "[]"},
        Case{"bool", velk_call("true", true), "true"}, Case{"float", velk_call("1.5", true), "1.5"},
        // A whole-numbered float still crosses as a MessagePack float.
        Case{"whole_float", velk_call("2.0", true), "2"},
        Case{"string", velk_call("\"h\xc3\xa9\"", true), "\"h\xc3\xa9\""},
        Case{"tuple", velk_call("[1 \"a\" [true]]", true), "[1, \"a\", [true]]"},
        Case{"list", velk_call("[1 2 ...]", true), "[1, 2]"},
        Case{"function", velk_call("() 1", true), "null"},
        Case{"function_in_tuple", velk_call("f = () 1 [f 1]", true), "[null, 1]"},
        Case{"thread", velk_call("f = () { sleep(0.1) 5 } thread(f)", true), "5"},
        Case{"reference", velk_call("x = 1 r = &x r", true), "1"},
        Case{"two_references_to_one_variable", velk_call("x = 1 r = &x [r r]", true), "[1, []]"},
        Case{"err_variant", velk_call("Err: \"x\"", true), "{Enum: \"Err\", Value: \"x\"}"},
        Case{"own_variant", velk_call("[Abc: 3 Err: []]", true),
             "[{Enum: \"Abc\", Value: 3}, {Enum: \"Err\", Value: []}]"},
        Case{"args", velk_call("args", true, std::vector<std::string>{"a", "b c"}),
             "[\"a\", \"b c\"]"},
        Case{"no_args_is_an_empty_list", velk_call("args", true), "[]"},
        Case{"script_file_with_args",
             velk_call(write_file("args.velk", "[args 2]\n"), false, std::vector<std::string>{"x"}),
             "[[\"x\"], 2]"},
        // Read in pieces: a two-byte character straddles the first piece's end.
        Case{"large_script_file",
             velk_call(write_file("large.velk", "1" + std::string(65533, ' ') + "\"\xc3\xa9\"" +
                                                    std::string(100000, ' ') + "\"end\""),
                       false),
             "\"end\""},
        Case{"pipeline_input_is_ignored",
             call_request({nu_string("7")}, true, nu_list({nu_int(1)}, 0, 3)), "7"}),
    velk_test::CaseName());

// An unfinished script: the caller adds the loop count and body. The recursive type lets x hold
// itself at any depth. As x starts as [], 510 rounds of x = [x] give 511 nested lists.
const std::string kDeepList = "type n []/[n]\nx: n = []\nfor i ";

// Nushell reads at most 511 nested lists; a deeper result would leave it
// unable to read the answer (it then waits for the plugin to end).
INSTANTIATE_TEST_SUITE_P(
    Nesting, PluginAnswers,
    testing::Values(Case{"deepest_list_nushell_reads",
                         velk_call(kDeepList + "510 x = [x]\nx", true),
                         std::string(511, '[') + std::string(511, ']')},
                    Case{"one_list_deeper", velk_call(kDeepList + "511 x = [x]\nx", true),
                         "error IncorrectValue \"" + kTooDeepMessage + "\""},
                    Case{"enum_variants_too_deep",
                         velk_call("type e []/V(e)\nx: e = []\nfor i 511 x = V: x\nx", true),
                         "error IncorrectValue \"" + kTooDeepMessage + "\""},
                    // Answering waits for each thread and drops its result in turn.
                    Case{"nested_threads",
                         velk_call("type T int/[T]/thread(T)\nf = (x T) x\nl::T = 1\n"
                                   "for i 40 l = [thread(f l)]\nl",
                                   true),
                         std::string(40, '[') + "1" + std::string(40, ']')}),
    velk_test::CaseName());

std::string example(const std::string& name) {
  return std::string(VELK_SOURCE_DIR) + "/examples/" + name;
}

// The scripts in examples/, as the run command hands them to the plugin.
INSTANTIATE_TEST_SUITE_P(
    Examples, PluginAnswers,
    testing::Values(
        Case{"hello", velk_call(example("hello.velk"), false), "\"Hello, world!\""},
        Case{"hello_with_a_name",
             velk_call(example("hello.velk"), false, std::vector<std::string>{"a", "Ann"}),
             "\"Hello, Ann!\""},
        Case{"functions", velk_call(example("functions.velk"), false), "[49, \"n = 9\", 144]"},
        Case{"lists", velk_call(example("lists.velk"), false),
             "[4, [1, 2, 3, 4], {Enum: \"SumOfSquares\", Value: 30}]"},
        Case{"loops", velk_call(example("loops.velk"), false), "[45, 128]"},
        Case{"switch_match", velk_call(example("switch_match.velk"), false),
             "[\"a number\", \"no arguments\"]"},
        Case{"switch_match_with_an_argument",
             velk_call(example("switch_match.velk"), false, std::vector<std::string>{"x"}),
             "[\"a text\", \"first argument: x\"]"},
        Case{"compile_error", velk_call(example("compile_error.velk"), false),
             "error IncorrectValue \"Couldn't compile velk, error: failed to compile: Wrong "
             "arguments for builtin function \\\"add\\\": int string.\""}),
    velk_test::CaseName());

// Bytes that are no request (or not a whole one) get Nushell's decode-error
// answer, never a crash or a hang.
TEST(PluginBinary, UndecodableRequestsAreAnsweredWithAnError) {
  // 0x91 opens a MessagePack array of one element, so this is 100000 arrays, each inside the one
  // before, with no innermost value. A decoder that recursed without a limit could run out of
  // stack on it.
  const std::string deep(100000, '\x91');
  // The two 4 GiB and 4G inputs are a marker and a 32-bit length with nothing behind them, so the
  // claimed length must not be trusted for an allocation before the data arrives.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"empty", ""},
      {"reserved marker", "\xc1"},
      {"truncated", kSignatureRequest.substr(0, 5)},
      {"truncated call", velk_call("1", true).substr(0, 40)},
      {"unknown request", "\xa5Hello"},
      {"wrong shape", pack(Msg::variant("CallInfo", Msg::arr({Msg{int64_t{1}}})))},
      {"string claims 4 GiB", std::string("\xdb\xff\xff\xff\xff", 5)},
      {"array claims 4G elements", std::string("\xdd\xff\xff\xff\xff", 5)},
      {"nested too deep", deep},
      {"not UTF-8", call_request({nu_string("\xff")}, true)},
      {"map with integer keys", std::string("\x81\x01\x02", 3)},
  };
  for (const auto& [name, input] : inputs) {
    PluginAnswer a = ask_plugin(input);
    EXPECT_EQ(a.process.status, 0) << name;
    // An assertion, not an expectation: once the reply is of another kind, the text check below
    // has no meaning, and the test ends at that input.
    ASSERT_EQ(a.reply.kind, "Error") << name << ": " << a.text;
    EXPECT_TRUE(a.text.starts_with("labeled: Plugin failed to decode | ")) << name << a.text;
  }
  // The loop compares only the common start of the message, since the rest depends on the input.
  // This one case checks the full wording and that no span is given.
  EXPECT_EQ(ask_plugin("").text,
            "labeled: Plugin failed to decode | IO error while reading marker: failed to fill "
            "whole buffer | none");
}

TEST(PluginBinary, ClosedStandardOutputEndsQuietly) {
  ProcessResult r = run_process({VELK_PLUGIN_PATH}, velk_call("1", true), {}, true);
  // An answer that cannot be delivered is not a failure: the status is 0 and nothing is reported,
  // unlike the 101 that a stop gives.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(PluginBinary, OnlyTheAnswerIsOnStandardOutput) {
  PluginAnswer a = ask_plugin(velk_call("print(\"to stderr\") println(\"line\") 2", true));
  EXPECT_EQ(a.text, "2");
  // Script output goes to standard error, since on standard output it would mix with the
  // MessagePack bytes. print adds no line end and println does, so the two texts run together.
  EXPECT_EQ(a.process.err, "to stderrline\n");
}

TEST(PluginBinary, ReadsExactlyOneRequest) {
  // The script reads from the same standard input that carried the request. If the plugin read
  // ahead past the last byte of the request, this line would be gone before read_line() could see
  // it.
  PluginAnswer a = ask_plugin(velk_call("read_line()", true) + "after the request\n");
  EXPECT_EQ(a.text, "\"after the request\"");
}

#if defined(__SANITIZE_THREAD__)
#define VELK_TEST_UNDER_TSAN
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELK_TEST_UNDER_TSAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELK_TEST_UNDER_TSAN)
#define VELK_TEST_UNDER_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_TEST_UNDER_SANITIZER
#endif
#endif

// A failure the script cannot catch, such as memory running out, is a stop
// with its reason on standard error, not an abort.
TEST(PluginBinary, RunningOutOfMemoryIsAStop) {
#if defined(VELK_TEST_UNDER_SANITIZER)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
  // The second drops a list of ten million tuples while the failed
  // allocation unwinds: the drop itself must need no memory.
  for (const char* script : {"s = \"abcdefgh\" loop { s = add(s s) }",
                             "l = [[1 2 3] ...] for i 100000000 push(&l [i i i]) len(l)"}) {
    // The limit is in KiB, so this is 1 GiB, and it binds only the child. With sh -c the first
    // argument after the script becomes $0, here the plugin path; exec then replaces the shell, so
    // the status seen is the plugin's own. Doubling an 8-byte text reaches 1 GiB after 27 rounds.
    ProcessResult r =
        run_process({"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\"", VELK_PLUGIN_PATH},
                    velk_call(script, true));
    EXPECT_EQ(r.status, 101) << script << r.err;
    EXPECT_EQ(r.err, "velk-nu failed: std::bad_alloc\n") << script;
    // The announcement is written before the script runs, so it is there even though no answer
    // follows.
    EXPECT_EQ(r.out, "\x07msgpack") << script;
  }
#endif
}

// A fatal stop while running, or while converting (awaiting a thread that
// stopped), ends the process after the announcement, without an answer.
TEST(PluginBinary, FatalStopEndsWithoutAnAnswer) {
  for (const char* script : {"assume1([])", "f = () assume1([]) thread(f)"}) {
    ProcessResult r = ask_plugin(velk_call(script, true)).process;
    EXPECT_EQ(r.status, 101) << script;
    EXPECT_EQ(r.out, "\x07msgpack") << script;
    EXPECT_NE(r.err.find("ASSUMPTION FAILED: "), std::string::npos) << r.err;
  }
}

// How deep a script recursion gets under a stack limit (in KiB, or
// "unlimited") before the guard stops it; nothing when this process may not
// set the limit. Every level writes its depth on a line of its own. (Not
// used under ThreadSanitizer, whose build skips the test.)
[[maybe_unused]] std::optional<int> depth_reached(const std::string& limit) {
  rlimit rl{};
  if (::getrlimit(RLIMIT_STACK, &rl) != 0) return std::nullopt;
  // A plain ulimit -s cannot raise the stack above the hard limit. That limit is in bytes and the
  // argument in KiB, hence the factor: "2048" is compared as 2097152. "unlimited" is tested first
  // because std::stoull would throw on it.
  if (rl.rlim_max != RLIM_INFINITY &&
      (limit == "unlimited" || std::stoull(limit) * 1024 > rl.rlim_max))
    return std::nullopt;
  ProcessResult r = run_process(
      {"/bin/sh", "-c", "ulimit -s " + limit + " && exec \"$0\"", VELK_PLUGIN_PATH},
      velk_call("n = 0 f = () 0 f = () { n = add(n 1) println(to_string(n)) run(f) } run(f)",
                true));
  EXPECT_EQ(r.status, 101) << limit;
  EXPECT_EQ(r.out, "\x07msgpack") << limit;
  EXPECT_TRUE(r.err.ends_with("stack overflow: too many nested calls\n")) << limit;
  // Stays 0 if no depth was printed, which the caller tells apart from the empty optional of a
  // limit that could not be set.
  int depth = 0;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    // Takes only lines made of digits, and the last one wins: "1", "2", "3" and then the overflow
    // message give 3. The empty line has to be excluded by itself, because the search finds no
    // other character in it either and std::stoi would throw.
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
      depth = std::stoi(line);
  }
  return depth;
}

// The main thread's guard follows the stack limit the plugin starts with,
// and takes an unlimited stack for the usual 8 MiB: usable are 1.5 MiB,
// 9 MiB and 6 MiB once the margins are off.
TEST(PluginBinary, MainThreadStackGuardFollowsTheLimit) {
#if defined(VELK_TEST_UNDER_TSAN)
  // ThreadSanitizer keeps a record of every call, which recursion this deep
  // overflows, and runs an unlimited stack under a limit of its own.
  GTEST_SKIP() << "recursion this deep is beyond ThreadSanitizer's own records";
#else
  auto small = depth_reached("2048");
  auto large = depth_reached("12288");
  if (!small || !large) GTEST_SKIP() << "the stack's hard limit is too low";
  EXPECT_GT(*small, 0);
  // 9 MiB is six times 1.5 MiB, so a factor of four leaves room for stack used outside the
  // recursion. A guard with one fixed size would reach about the same depth both times and fail
  // here.
  EXPECT_GT(*large, 4 * *small);
  // A finite hard limit rules out only this run; the two depths above have been compared by then.
  // 6 MiB lies between the others, at four times the small stack and two thirds of the large one.
  if (auto unlimited = depth_reached("unlimited")) {
    EXPECT_GT(*unlimited, 2 * *small);
    EXPECT_LT(*unlimited, *large);
  }
#endif
}

TEST(PluginBinary, BadArgsStopTheScriptBeforeItRuns) {
  // The script itself is valid, and its println would show on standard error. The integer in place
  // of the argument list must therefore be refused before the first statement runs, not when the
  // script first uses args.
  PluginAnswer a = ask_plugin(call_request({nu_string("println(\"ran\") 1"), nu_int(3)}, true));
  EXPECT_EQ(a.reply.kind, "Error");
  EXPECT_EQ(a.process.err.find("ran"), std::string::npos);
}

}  // namespace
}  // namespace velk_test
