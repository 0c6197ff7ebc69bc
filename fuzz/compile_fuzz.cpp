// Arbitrary bytes through the whole-script entry: header lines, parse and
// compile must end in a script or a printed error, never a crash or a hang.
// Never runs the script; inputs that start with a header line are skipped,
// since a header line found on disk would start a program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parse/file.h"
#include "parse/script.h"
#include "stop_guard.h"
#include "script/utf8.h"

namespace {

// Judged on the preprocessed text, where comments and a "#!" line are gone,
// exactly as the header reader sees it.
bool starts_with_header(parse::File& file) {
  file.skip_whitespaces();
  bool header = file.rest_starts_with("lib");
  file.pos = file.last_pos = parse::FilePosition{};
  return header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = script::decode_utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(data), size));
  run_guarded([&] {
    parse::File file(text, "");
    if (starts_with_header(file)) return;
    auto outcome = parse::parse(file);
    // The error is printed as the plugin prints it, type names and all.
    if (!outcome.ok()) {
      const auto& [error, info] = outcome.error();
      (void)parse::ScriptErrorWithFileAndInfo{error, file, *info}.to_string();
    }
  });
  return 0;
}
