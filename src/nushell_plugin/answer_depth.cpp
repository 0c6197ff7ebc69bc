/*
 * Keeps a stack of unfinished containers, so that finishing one element can finish its parents
 * too, while the current depth falls as each array closes.
 */
#include "nushell_plugin/answer_depth.h"

#include <algorithm>

namespace nushell_plugin {

void AnswerDepth::array(uint64_t n) { open(n, true); }

void AnswerDepth::variant() { open(2, false); }

void AnswerDepth::open(uint64_t n, bool is_level) {
  if (is_level) deepest_ = std::max(deepest_, depth_ + 1);
  if (n == 0) {  // complete at once
    element_done();
    return;
  }
  if (is_level) ++depth_;
  open_.push_back({n, is_level});
}

void AnswerDepth::close() {
  if (open_.back().is_level) --depth_;
  open_.pop_back();
}

}  // namespace nushell_plugin
