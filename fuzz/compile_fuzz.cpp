// Arbitrary bytes through the whole-script entry: header lines, parse and
// compile must end in a script or a printed error, never a crash or a hang.
// Never runs the script (a macro in it runs, bounded like any run); header
// lines name no library the fuzz build finds, so none starts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parse/file.h"
#include "parse/script.h"
#include "stop_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = input_text(data, size);
  run_guarded([&] {
    parse::File file(text, "");
    auto outcome = parse::parse(file);
    // The error is printed as the plugin prints it, type names and all.
    if (!outcome.ok()) {
      const auto& [error, info] = outcome.error();
      (void)parse::ScriptErrorWithFileAndInfo{error, file, *info}.to_string();
    }
  });
  return 0;
}
