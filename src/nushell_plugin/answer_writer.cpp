#include "nushell_plugin/answer_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace nushell_plugin {
namespace {

using namespace std::string_view_literals;

// MessagePack forms written at a cursor into a buffer that has room; each
// returns the cursor after what it wrote.

char* put_big_endian(char* p, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) *p++ = static_cast<char>(v >> (8 * i));
  return p;
}

char* put_tagged(char* p, char tag, uint64_t v, int bytes) {
  *p++ = tag;
  return put_big_endian(p, v, bytes);
}

// At most 9 bytes.
char* put_int(char* p, int64_t i) {
  auto u = static_cast<uint64_t>(i);
  if (i >= -32 && i < 128) {  // positive or negative fixint
    *p++ = static_cast<char>(i);
    return p;
  }
  if (i < 0) {
    if (i >= INT8_MIN) return put_tagged(p, '\xd0', u, 1);
    if (i >= INT16_MIN) return put_tagged(p, '\xd1', u, 2);
    if (i >= INT32_MIN) return put_tagged(p, '\xd2', u, 4);
    return put_tagged(p, '\xd3', u, 8);
  }
  if (i <= UINT8_MAX) return put_tagged(p, '\xcc', u, 1);
  if (i <= UINT16_MAX) return put_tagged(p, '\xcd', u, 2);
  if (i <= UINT32_MAX) return put_tagged(p, '\xce', u, 4);
  return put_tagged(p, '\xcf', u, 8);
}

// 9 bytes: always a float 64, as Nushell writes every float.
char* put_float(char* p, double f) { return put_tagged(p, '\xcb', std::bit_cast<uint64_t>(f), 8); }

// At most 5 bytes; the length must fit.
char* put_str_header(char* p, uint64_t n) {
  if (n < 32) {
    *p++ = static_cast<char>(0xa0 | n);
    return p;
  }
  if (n <= UINT8_MAX) return put_tagged(p, '\xd9', n, 1);
  if (n <= UINT16_MAX) return put_tagged(p, '\xda', n, 2);
  return put_tagged(p, '\xdb', n, 4);
}

// At most 5 bytes; the length must fit.
char* put_array_header(char* p, uint64_t n) {
  if (n < 16) {
    *p++ = static_cast<char>(0x90 | n);
    return p;
  }
  if (n <= UINT16_MAX) return put_tagged(p, '\xdc', n, 2);
  return put_tagged(p, '\xdd', n, 4);
}

// At most 19 bytes.
char* put_span(char* p, const Span& s) {
  *p++ = '\x92';
  p = put_int(p, s.start);
  return put_int(p, s.end);
}

char* put_bytes(char* p, std::string_view bytes) {
  std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

// A new chunk is as large as the answer before it, within these bounds:
// few chunks for a large answer, and little room left unused.
constexpr size_t kFirstChunk = 256;
constexpr size_t kLargestChunk = 1 << 20;

// Room for any piece but a text's bytes: a head below, a field, a span.
constexpr size_t kMaxPiece = 16 + 9 + 19;

}  // namespace

void AnswerBytes::new_chunk(size_t n) {
  size_t capacity = std::max(std::clamp(size_, kFirstChunk, kLargestChunk), n);
  chunks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
}

void AnswerBytes::append(std::string_view bytes) {
  if (bytes.empty()) return;  // an empty view may have no data to copy from
  char* p = room(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  commit(p + bytes.size());
}

std::vector<std::string_view> AnswerBytes::chunks() const {
  std::vector<std::string_view> out;
  for (const auto& c : chunks_) out.emplace_back(c.bytes.get(), c.size);
  return out;
}

std::string AnswerBytes::str() const {
  std::string whole;
  whole.reserve(size_);
  for (const auto& c : chunks_) whole.append(c.bytes.get(), c.size);
  return whole;
}

void AnswerWriter::str(std::string_view s) {
  if (!ok()) return;
  if (!fits_msgpack_length(s.size())) {
    problem_ = Problem::TooLong;
    return;
  }
  char* p = out_.room(kMaxPiece);
  out_.commit(put_str_header(p, s.size()));
  out_.append(s);
  depth_.scalar();
}

void AnswerWriter::array(uint64_t n) {
  if (!ok()) return;
  if (!fits_msgpack_length(n)) {
    problem_ = Problem::TooLong;
    return;
  }
  out_.commit(put_array_header(out_.room(kMaxPiece), n));
  depth_.array(n);
  check_depth();
}

void AnswerWriter::nil() {
  if (!ok()) return;
  out_.append("\xc0");
  depth_.scalar();
}

void AnswerWriter::boolean(bool b) {
  if (!ok()) return;
  out_.append(b ? "\xc3" : "\xc2");
  depth_.scalar();
}

void AnswerWriter::integer(int64_t i) {
  if (!ok()) return;
  out_.commit(put_int(out_.room(kMaxPiece), i));
  depth_.scalar();
}

void AnswerWriter::variant(std::string_view name) {
  if (!ok()) return;
  out_.append("\x81");
  depth_.variant();
  str(name);
}

void AnswerWriter::span(const Span& s) {
  array(2);
  integer(s.start);
  integer(s.end);
}

void AnswerWriter::opt_span(const std::optional<Span>& s) { s ? span(*s) : nil(); }

template <typename PutField>
void AnswerWriter::scalar_value(std::string_view head, const Span& s, PutField put_field) {
  if (!ok()) return;
  char* p = put_bytes(out_.room(kMaxPiece), head);
  p = put_field(p);
  out_.commit(put_span(p, s));
  depth_.complete(2);
  check_depth();
}

// The heads of the values without elements: {"Kind": [, as a map of one
// entry, the kind's name and the array of the value's fields.
void AnswerWriter::bool_value(bool b, const Span& s) {
  scalar_value("\x81\xa4" "Bool" "\x92"sv, s, [b](char* p) {
    *p++ = b ? '\xc3' : '\xc2';
    return p;
  });
}

void AnswerWriter::int_value(int64_t i, const Span& s) {
  scalar_value("\x81\xa3" "Int" "\x92"sv, s, [i](char* p) { return put_int(p, i); });
}

void AnswerWriter::float_value(double f, const Span& s) {
  scalar_value("\x81\xa5" "Float" "\x92"sv, s, [f](char* p) { return put_float(p, f); });
}

void AnswerWriter::string_value(std::string_view text, const Span& s) {
  if (!ok()) return;
  if (!fits_msgpack_length(text.size())) {
    problem_ = Problem::TooLong;
    return;
  }
  char* p = put_bytes(out_.room(kMaxPiece), "\x81\xa6" "String" "\x92"sv);
  out_.commit(put_str_header(p, text.size()));
  out_.append(text);
  out_.commit(put_span(out_.room(kMaxPiece), s));
  depth_.complete(2);
  check_depth();
}

void AnswerWriter::nothing_value(const Span& s) {
  scalar_value("\x81\xa7" "Nothing" "\x91"sv, s, [](char* p) { return p; });
}

void AnswerWriter::list_begin(uint64_t n) {
  variant("List");
  array(2);
  array(n);
}

void AnswerWriter::record_begin(std::span<const std::string> cols, uint64_t n) {
  variant("Record");
  array(3);
  array(cols.size());
  for (const auto& col : cols) str(col);
  array(n);
}

void AnswerWriter::check_depth() {
  if (depth_.too_deep()) problem_ = Problem::TooDeep;
}

}  // namespace nushell_plugin
