// Writes one answer to Nushell as MessagePack, in the canonical forms that
// Nushell itself writes: the smallest form of every integer and length, and
// every float as a float 64.
//
// The writer notices, while it writes, when the answer could not be read by
// Nushell as written: nested deeper than Nushell decodes (AnswerDepth), or a
// length that MessagePack cannot hold. From then on it writes nothing more,
// and the answer is to be replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"
#include "nushell_plugin/answer_depth.h"
#include "nushell_plugin/nu_value.h"

namespace nushell_plugin {

using base::kMaxMsgpackLength;  // base/limits.h
constexpr bool fits_msgpack_length(uint64_t n) { return n <= kMaxMsgpackLength; }

// The bytes of an answer, kept in chunks: a large answer grows without
// copying what it already holds, and without a second buffer beside it as
// a string that doubles would need.
class AnswerBytes {
 public:
  AnswerBytes() = default;
  explicit AnswerBytes(std::string_view bytes) { append(bytes); }

  // Room for `n` more bytes: they are written at the cursor returned, and
  // `commit` is given the cursor after the last one written.
  char* room(size_t n) {
    if (chunks_.empty() || chunks_.back().capacity - chunks_.back().size < n) new_chunk(n);
    return chunks_.back().bytes.get() + chunks_.back().size;
  }
  void commit(const char* end) {
    Chunk& c = chunks_.back();
    size_ += end - (c.bytes.get() + c.size);
    c.size = end - c.bytes.get();
  }
  void append(std::string_view bytes);

  // The chunks in order.
  std::vector<std::string_view> chunks() const;
  // All the bytes in one string.
  std::string str() const;

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    size_t capacity = 0;
  };
  void new_chunk(size_t n);

  std::vector<Chunk> chunks_;
  size_t size_ = 0;
};

class AnswerWriter {
 public:
  // Why the answer cannot be read as written.
  enum class Problem { None, TooDeep, TooLong };

  // MessagePack pieces.
  void str(std::string_view s);
  void array(uint64_t n);
  void nil();
  void boolean(bool b);
  void integer(int64_t i);
  // A newtype, struct or tuple variant: { "name": <payload that follows> }.
  void variant(std::string_view name);
  void span(const Span& s);
  void opt_span(const std::optional<Span>& s);

  // Nushell values, the variants of its `Value`.
  void bool_value(bool b, const Span& s);
  void int_value(int64_t i, const Span& s);
  void float_value(double f, const Span& s);
  void string_value(std::string_view text, const Span& s);
  void nothing_value(const Span& s);
  // A list or record: its `n` values follow, then `end_container`.
  void list_begin(uint64_t n);
  void record_begin(std::span<const std::string> cols, uint64_t n);
  void end_container(const Span& s) { span(s); }

  Problem problem() const { return problem_; }
  bool ok() const { return problem_ == Problem::None; }
  // The bytes written (meaningless once there is a problem).
  AnswerBytes take() { return std::move(out_); }

 private:
  // A Nushell value without elements: `head` (its variant map, name and
  // struct array), the field that `put_field` writes at a cursor, the span.
  template <typename PutField>
  void scalar_value(std::string_view head, const Span& s, PutField put_field);
  // Notes the problem once the answer nests deeper than Nushell reads.
  void check_depth();

  AnswerBytes out_;
  AnswerDepth depth_;
  Problem problem_ = Problem::None;
};

}  // namespace nushell_plugin
