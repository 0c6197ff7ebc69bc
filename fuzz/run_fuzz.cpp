// Arbitrary bytes as a whole script given as text: parsed, compiled, run and
// its value converted for Nushell, as the plugin does. The fuzz build keeps
// the run from the outside world (base/sandbox.h) and bounds its steps
// (base/step_bound.h); memory_bound.cpp bounds the memory it holds. A stop
// or running out of memory is an answer; an internal error, a crash or a
// sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nushell_plugin/to_nu_val.h"
#include "parse/file.h"
#include "parse/script.h"
#include "stop_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = input_text(data, size);
  run_guarded([&] {
    parse::File file(text, "");
    auto outcome = parse::parse(file);
    if (!outcome.ok()) return;
    const script::RScript& script = *outcome;
    (void)nushell_plugin::to_nu_val(script.run({}), *script.info);
  });
  return 0;
}
