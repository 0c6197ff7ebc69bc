// Library processes: start-up, the handshake and its breakages, calls and
// their breakages, release, and calls from several threads.
#include "libs/lib.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "base/fatal.h"
#include "support/shared_threads.h"
#include "support/test_lib.h"

namespace {

using libs::Lib;
using script::VData;
using velk_test::test_lib_path;
using velk_test::use_test_lib;

// Each test talks to a real child process. The variant table is shared by all launches within one
// test and is new for the next test.
class LibTest : public testing::Test {
 protected:
  void SetUp() override {
    // In this style a death test runs the program again from the start instead of only forking, so
    // the child repeats everything before the EXPECT_EXIT and starts a library of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::signal(SIGPIPE, SIG_IGN);  // as the plugin does: a dead library is an EPIPE
  }

  // Starts the test library in `mode`; `record` receives what it reads.
  std::unique_ptr<Lib> start(const std::string& mode, std::string* stderr_text = nullptr) {
    // The mode has to be set before the launch, since nothing in the launch arguments carries it.
    record = use_test_lib(mode);
    testing::internal::CaptureStderr();
    auto launched = Lib::launch({test_lib_path(), VELK_TEST_PROGRAM_DIR}, table);
    // The capture ends before the result is looked at, so a failed launch does not leave standard
    // error redirected for later tests.
    std::string err = testing::internal::GetCapturedStderr();
    if (stderr_text) *stderr_text = err;
    if (!launched.ok()) {
      // ADD_FAILURE is used because a fatal assertion returns without a value, which this function
      // cannot do. Callers that go on to use the library should check for null first.
      ADD_FAILURE() << launched.error().to_string();
      return nullptr;
    }
    return std::move(*launched);
  }

  // Starts the library in a death test's child; it never returns normally
  // when the handshake breaks.
  void start_in_child(const std::string& mode) {
    use_test_lib(mode);
    (void)Lib::launch({test_lib_path(), VELK_TEST_PROGRAM_DIR}, table);
    // Reached only if the handshake went through. Status 0 is not the expected 101, so the death
    // test then fails instead of carrying on in the child.
    std::_Exit(0);
  }

  std::string record;
  // Launches add the variant names they meet to this table. Err is present from the start, so it
  // is 0 for every library.
  script::EnumVariantTable table{{"Err", 0}};
};

TEST_F(LibTest, HandshakeRegistersFunctionsAndWritesNotices) {
  std::string err;
  auto lib = start("ok", &err);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->name(), "test lib");
  // The position in this list is the function number that call takes: 0 is sum, 5 is none.
  ASSERT_EQ(lib->functions().size(), 11u);
  EXPECT_EQ(lib->functions()[0].name, "sum");
  EXPECT_EQ(lib->functions()[5].name, "none");
  EXPECT_TRUE(lib->functions()[5].args.empty());
  // The space in front is part of the name and must not be trimmed.
  EXPECT_EQ(lib->functions()[6].name, " spaced");

  EXPECT_TRUE(err.starts_with("- <<< ADDING LIB: test lib v1.2 >>> -\n"
                              "| first line\n"
                              "| x not the end\r\n"
                              "Registering function \"sum\" with args \"int int\" and return type "
                              "\"int\"\n"))
      << err;
  EXPECT_NE(err.find("Registering function \"none\" with args \"\" and return type \"[]\"\n"),
            std::string::npos);

  // Enum-variant names of the registrations are numbered in the table.
  ASSERT_TRUE(table.count("Yes") && table.count("No") && table.count("Ok") && table.count("Found"));
  EXPECT_EQ(table.at("Err"), 0u);
  const auto& variant = lib->functions()[4];
  // Registered types hold variant numbers in place of names: were Yes 1 and No 2, the text would
  // be 1(int)/2([]).
  EXPECT_EQ(variant.args[0].to_string(),
            std::to_string(table.at("Yes")) + "(int)/" + std::to_string(table.at("No")) + "([])");

  // What the library read: the greeting, then the whole table and the end
  // (a call first, so that it has read all of it).
  lib->call(5, {});
  std::string got = velk_test::read_file(record);
  EXPECT_TRUE(got.starts_with("i\nI")) << got;
  got.resize(got.size() - 2);  // the call
  // Each name is looked for on its own, so the order in which the table is sent stays open.
  for (const auto& [name, number] : table)
    EXPECT_NE(got.find("set_enum_id " + name + " " + std::to_string(number) + "\n"),
              std::string::npos);
  EXPECT_TRUE(got.ends_with("init_finished\n")) << got;
}

TEST_F(LibTest, SecondLibraryReusesVariantNumbers) {
  auto first = start("ok");
  auto numbers = table;
  auto second = start("ok");
  // Names already known keep their numbers and no new ones are added. That makes the types of two
  // libraries comparable, and a variant from one can be handed to the other.
  EXPECT_EQ(table, numbers);
  EXPECT_EQ(first->functions()[4].args[0], second->functions()[4].args[0]);
}

TEST_F(LibTest, LibraryWithoutFunctions) {
  auto lib = start("empty");
  ASSERT_TRUE(lib);
  EXPECT_TRUE(lib->functions().empty());
  lib.reset();
  ASSERT_TRUE(velk_test::wait_for_closed(record));
  EXPECT_EQ(velk_test::read_file(record), "i\nIset_enum_id Err 0\ninit_finished\n<closed>");
}

TEST_F(LibTest, ReleaseClosesTheInputWithoutWaiting) {
  auto lib = start("ok");
  ASSERT_TRUE(lib);
  EXPECT_FALSE(velk_test::read_file(record).ends_with("<closed>"));
  lib.reset();
  // Releasing does not wait for the process, so the closing mark may appear in the record a little
  // later; reading the file at once could miss it.
  EXPECT_TRUE(velk_test::wait_for_closed(record));
}

TEST_F(LibTest, RunsInItsOwnDirectory) {
  auto lib = start("ok");
  // canonical resolves symbolic links in the configured path, so that it can match the directory
  // the process reports.
  EXPECT_EQ(lib->call(8, {}).to_string(),
            "\"" + std::filesystem::canonical(VELK_TEST_PROGRAM_DIR).string() + "\"");
}

TEST_F(LibTest, CallFramingBytes) {
  auto lib = start("ok");
  // The answer to this call shows that the handshake has been read, so the record's size now marks
  // where the next call begins.
  lib->call(5, {});
  std::string before = velk_test::read_file(record);
  EXPECT_EQ(lib->call(0, {VData::integer(5), VData::integer(-7)}).to_string(), "-2");
  EXPECT_EQ(lib->call(5, {}).to_string(), "[]");
  std::string sent = velk_test::read_file(record).substr(before.size());
  // A frame is f, the function number in one byte, then the encoded arguments, with no count and
  // no end mark. -7 is seven FF bytes and F9. The literal "\0" "1" is split because "\01" would be
  // a single octal escape, and the length 3 keeps the zero byte from ending the string.
  std::string expected = std::string("f\0" "1", 3) + std::string(7, '\0') + "\x05" + "1" +
                         std::string(7, '\xFF') + "\xF9" + std::string("f\x05", 2);
  EXPECT_EQ(sent, expected);
}

TEST_F(LibTest, EveryAnswerTag) {
  auto lib = start("ok");
  // The index is the answer number passed to function 2, so the order matters and the loop bound
  // must grow with the list. The literal with the replacement character is split because b would
  // be read as another hex digit.
  const char* expected[] = {"false", "true", "-1", "-17", "2.5", "2.5", "\"hi\"",
                            ("\"a\xEF\xBF\xBD" "b\""), "[3 \"x\" true]", "[1 2 ...]", "7: 3", "42",
                            "-inf", "1000", "[[[...]]]", "-42", "2.5"};
  for (int64_t k = 0; k < 17; ++k)
    EXPECT_EQ(lib->call(2, {VData::integer(k)}).to_string(), expected[k]) << k;
}

TEST_F(LibTest, EchoRoundTrips) {
  auto lib = start("ok");
  // Ok gets its number only during the launch, so the library must be started before this list is
  // built.
  std::vector<VData> values = {
      VData::integer(-9), VData::floating(0.3), VData::string("é \n"), VData::boolean(false),
      VData::empty_tuple(), VData::tuple({VData::integer(1), VData::string("s")}),
      VData::list({}, {VData::floating(1e300), VData::floating(-2)}),
      VData::enum_variant(table.at("Ok"), VData::integer(1))};
  for (const VData& v : values)
    EXPECT_TRUE(script::VDataEnum::eq(lib->call(1, {v}), v)) << v.to_string();
}

TEST_F(LibTest, TwoThreadsDoNotInterleave) {
  velk_test::SharedWithThreads sharing;  // these threads share values
  auto lib = start("ok");
  // The bases lie two million apart and each thread makes 300 calls, so an answer that went to the
  // wrong thread can never look right.
  auto worker = [&](int64_t base, int* wrong) {
    for (int64_t k = 0; k < 300; ++k) {
      VData answer = lib->call(3, {VData::integer(base + k)});
      if (!answer.is<script::VDataEnum::Int>() ||
          answer.as<script::VDataEnum::Int>()->value != base + k)
        ++*wrong;
    }
  };
  // Each thread counts in its own variable, and both are read only after the joins, so no lock is
  // needed.
  int wrong_a = 0, wrong_b = 0;
  std::thread a(worker, 1000000, &wrong_a), b(worker, -1000000, &wrong_b);
  a.join();
  b.join();
  EXPECT_EQ(wrong_a + wrong_b, 0);
}

// A script thread that stops half-way through a call leaves the library
// broken; later calls stop instead of reading the leftovers.
TEST_F(LibTest, CallAfterAHalfFinishedCallStops) {
  velk_test::SharedWithThreads sharing;  // these threads share values
  auto lib = start("ok");
  // On a marked thread a fatal stop throws ScriptThreadStop instead of ending the process. It has
  // to be caught inside the thread, since an exception leaving a thread function terminates the
  // program. A new thread for each call keeps the mark off the test's own thread. An empty result
  // means that the call did not stop.
  auto on_script_thread = [&](uint64_t fn, VData arg) {
    std::string message;
    std::thread t([&] {
      base::mark_script_thread();
      try {
        lib->call(fn, {arg});
      } catch (const base::ScriptThreadStop& stop) {
        message = stop.message;
      }
    });
    t.join();
    return message;
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(on_script_thread(2, VData::integer(100)),
            "not yet implemented: data_from_bytes: found 'Z'.");
  // The second stop must not depend on the calling thread or function: it comes from the library's
  // own state, set when the first call ended early.
  EXPECT_EQ(on_script_thread(0, VData::integer(1)),
            "library \"test lib\" cannot be called: an earlier call into it stopped before its "
            "answer was read.");
  testing::internal::GetCapturedStderr();
}

TEST_F(LibTest, ValuesThatCannotBeSentStopBeforeAnythingIsWritten) {
  auto lib = start("ok");
  // The pattern can span the whole output because start has already captured the start-up notices.
  EXPECT_EXIT(lib->call(7, {VData::reference(script::make_cell())}), testing::ExitedWithCode(101),
              "^cannot use functions, references or threads in LibFunctions.\n$");
  EXPECT_EQ(lib->call(0, {VData::integer(1), VData::integer(2)}).to_string(), "3");
}

TEST_F(LibTest, BrokenAnswersStop) {
  // The messages are regular expressions, hence the escaped points and brackets; 1+ stands for the
  // quoted run of ones without counting them.
  struct Case {
    int64_t answer;
    const char* message;
  } cases[] = {
      {100, "not yet implemented: data_from_bytes: found 'Z'\\."},
      {101, "output ended while reading an integer"},
      {102, "integer text that is not a 64-bit decimal integer: 'abc'"},
      {103, "output ended while reading the bytes of a string"},
      {104, "float text that is not a decimal number: 'nan\\?'"},
      {105, "string of 18446744073709551615 bytes, more than can be stored"},
      {106, "integer text that is not a 64-bit decimal integer: '1+\\.\\.\\.' \\(5000 bytes\\)"},
  };
  for (const Case& c : cases) {
    auto lib = start("ok");
    EXPECT_EXIT(lib->call(2, {VData::integer(c.answer)}), testing::ExitedWithCode(101), c.message)
        << c.answer;
  }
}

TEST_F(LibTest, BrokenHandshakesStop) {
  // Two rows accept more than one text. With noversion the process may end before or after the
  // greeting is written, so either the write fails with a broken pipe or the read finds no
  // version. The limit of 256 functions follows from the single byte that names a function in a
  // call.
  struct Case {
    const char* mode;
    const char* message;
  } cases[] = {
      {"noparen", "\nfunction signature didn't include the \\( character\\.\n$"},
      {"badtype", "\nexpected type, found EOF instead\\.\n  from line 2, col\\. 1"},
      {"other", "\nnot yet implemented\n$"},
      {"emptyline", "\nnot yet implemented\n$"},
      {"eofreg", "\nnot yet implemented\n$"},
      {"eofdesc", "ADDING LIB: test lib v1\\.2 >>> -\nnot yet implemented\n$"},
      {"noversion", "^library start-up failed while (reading the version: the output ended|writing the greeting: Broken pipe)\n$"},
      {"longline", "^library start-up failed while reading the name: the line is longer than "
                   "1048576 bytes\n$"},
      {"many", "library \"test lib\" registers more than 256 functions, but a call can only name "
               "functions 0 to 255\\.\n$"},
      {"custom", "library \"test lib\" registers the function \"c\" with the custom type "
                 "\\[custom type #0\\]|mytype"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(start_in_child(c.mode), testing::ExitedWithCode(101), c.message) << c.mode;
}

TEST_F(LibTest, FailedStartsAreErrorValues) {
  // A program that cannot be started is reported as a value for the caller to handle, unlike a
  // broken handshake, which ends the process. A directory exists but cannot be executed, hence the
  // different system message.
  auto launched = Lib::launch({"/nonexistent/velk-lib", std::nullopt}, table);
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error().to_string(),
            "couldn't spawn child process: No such file or directory.");
  auto dir = Lib::launch({VELK_TEST_PROGRAM_DIR, std::nullopt}, table);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().to_string(), "couldn't spawn child process: Permission denied.");
  // This error is built by hand to check its text without having to make a launch fail that way.
  EXPECT_EQ(libs::LaunchError{libs::LaunchError::NoStdio{}}.to_string(),
            "couldn't get stdio (stdin/stdout) from child process.");
}

}  // namespace
