// How deeply an answer nests, counted the way Nushell counts while it
// decodes the answer.
#pragma once

#include <cstdint>
#include <vector>

#include "base/limits.h"

namespace nushell_plugin {

using base::kMaxAnswerDepth;  // Nushell's limit, base/limits.h

// Follows the containers of a MessagePack stream while it is written and
// keeps the deepest nesting of arrays reached. Every piece written must be
// reported, in order, for the count to know where each container ends.
class AnswerDepth {
 public:
  // An array of `n` elements begins: one level until its elements are written.
  void array(uint64_t n);
  // The one-entry map of an enum variant begins: its name and its payload
  // follow. It is no level.
  void variant();
  // A nil, bool, number or string was written.
  void scalar() { element_done(); }
  // A whole piece was written at once, its arrays nested `levels` deep
  // (a Nushell value without elements, `{"Int": [1, [0, 0]]}`, is two).
  void complete(int levels) {
    if (depth_ + levels > deepest_) deepest_ = depth_ + levels;
    element_done();
  }

  // Whether the stream so far nests deeper than Nushell reads.
  bool too_deep() const { return deepest_ > kMaxAnswerDepth; }

 private:
  struct Open {
    uint64_t left;  // elements (for a map: keys and values) still to come
    bool is_level;
  };
  void open(uint64_t n, bool is_level);
  // One element of the innermost open container is complete; containers it
  // completes are elements of theirs in turn.
  void element_done() {
    while (!open_.empty() && --open_.back().left == 0) close();
  }
  void close();

  std::vector<Open> open_;
  int depth_ = 0;
  int deepest_ = 0;
};

}  // namespace nushell_plugin
