// Test helpers around the test library program (tests/programs/velk_test_lib)
// and whole scripts run through the whole-script entry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "parse/script.h"
#include "script/val_data.h"

namespace velk_test {

// The test library's absolute path (the macro is defined for test programs).
#ifdef VELK_TEST_PROGRAM_DIR
inline std::string test_lib_path() { return std::string(VELK_TEST_PROGRAM_DIR) + "/velk_test_lib"; }
#endif

// Picks the test library's behaviour for libraries started from now on,
// with a fresh record file (returned) of what they read.
std::string use_test_lib(const std::string& mode);

std::string read_file(const std::filesystem::path& path);

// Waits, without a time limit of its own, until the record file ends with
// "<closed>": the library has seen the end of its input.
bool wait_for_closed(const std::string& record);

// A fresh, empty directory for this test.
std::filesystem::path temp_dir();

struct EntryResult {
  std::optional<script::RScript> script;
  std::string plain;      // the error printed without file and tables
  std::string with_file;  // the error printed with file and tables
  std::string err;        // standard error while parsing
};

// `text` through parse::parse, as if read from `path`.
EntryResult parse_text(std::string_view text, const std::filesystem::path& path = {});

// Runs the script of a successful parse and prints its value.
std::string run_value(const EntryResult& r, std::vector<std::string> args = {});

}  // namespace velk_test
