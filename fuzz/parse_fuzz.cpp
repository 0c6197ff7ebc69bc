// Arbitrary bytes through the source reader and the block parser; the
// printed tree and error must come out without a crash. Never runs a
// script but a macro's, bounded like any run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parse/file.h"
#include "parse/parse/parse.h"
#include "stop_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = input_text(data, size);
  run_guarded([&] {
    parse::File file(text, "");
    auto block = parse::parse_block_advanced(
        file, {.single_statement = false, .close_on_curly = true, .close_on_eof = true});
    std::string out;
    if (!block.ok()) {
      block.error().fmt_custom(out, &file);
    } else {
      block->fmtgs(out);
    }
    // A statement parse from the start as well: its own entry path.
    file.pos = file.last_pos = parse::FilePosition{};
    auto statement = parse::parse_statement_adv(file, false);
    if (!statement.ok()) statement.error().fmt_custom(out, &file);
  });
  return 0;
}
