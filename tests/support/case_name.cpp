/*
 * Turns any text into a short test name, copying ASCII letters and digits in one pass.
 */
#include "support/case_name.h"

namespace velk_test {

std::string name_words(std::string_view text) {
  constexpr size_t kLongEnough = 40;
  if (text.empty()) return "empty";
  std::string out;
  bool in_word = false;
  for (char c : text) {
    const bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!word_char) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      // The limit applies only before a new word, so words stay whole.
      if (out.size() >= kLongEnough) break;
      if (!out.empty()) out += '_';
      in_word = true;
    }
    out += c;
  }
  return out.empty() ? "no_words" : out;
}

}  // namespace velk_test
