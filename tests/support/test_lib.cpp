/*
 * Gives tests fresh directories, steers the test library through environment variables and a
 * record file, and runs whole scripts through parse::parse. The path from use_test_lib goes to
 * wait_for_closed, which polls that file for the end marker. parse_text keeps either the script or
 * both printed forms of its error, and run_value accepts both outcomes.
 */
#include "support/test_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace velk_test {
namespace fs = std::filesystem;

fs::path temp_dir() {
  static std::atomic<int> counter{0};
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Names of parameterized tests contain '/', which would otherwise make nested directories.
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::temp_directory_path() / ("velk_test_" + std::to_string(::getpid()) + "_" +
                                              name + "_" + std::to_string(counter++));
  // Process ids get reused, so a directory of this name may remain from an earlier run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string use_test_lib(const std::string& mode) {
  std::string record = (temp_dir() / "record").string();
  ::setenv("VELK_TEST_LIB_MODE", mode.c_str(), 1);
  ::setenv("VELK_TEST_LIB_RECORD", record.c_str(), 1);
  return record;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool wait_for_closed(const std::string& record) {
  // Bounded so that a fault fails the test instead of hanging it.
  for (int k = 0; k < 3000; ++k) {
    // A file that can't be opened reads as empty, so polling may begin before the record exists.
    // 3000 waits of 10 ms give up after about 30 seconds.
    if (read_file(record).ends_with("<closed>")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

EntryResult parse_text(std::string_view text, const fs::path& path) {
  EntryResult r;
  parse::File file(std::string(text), path);
  testing::internal::CaptureStderr();
  auto outcome = parse::parse(file);
  r.err = testing::internal::GetCapturedStderr();
  if (!outcome.ok()) {
    const auto& [error, info] = outcome.error();
    r.plain = error.to_string();
    r.with_file = parse::ScriptErrorWithFileAndInfo{error, file, *info}.to_string();
  } else {
    r.script = std::move(*outcome);
  }
  return r;
}

std::string run_value(const EntryResult& r, std::vector<std::string> args) {
  if (!r.script) return "<no script: " + r.plain + ">";
  script::VData v = r.script->run(std::move(args));
  return v.to_string(r.script->info.get());
}

}  // namespace velk_test
