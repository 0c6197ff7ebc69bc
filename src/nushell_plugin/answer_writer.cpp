#include "nushell_plugin/answer_writer.h"

#include <bit>

namespace nushell_plugin {

using namespace std::string_view_literals;

void AnswerWriter::str(std::string_view s) {
  if (!ok()) return;
  if (!fits_msgpack_length(s.size())) {
    problem_ = Problem::TooLong;
    return;
  }
  put_str(s);
  depth_.scalar();
}

void AnswerWriter::array(uint64_t n) {
  if (!ok()) return;
  if (!fits_msgpack_length(n)) {
    problem_ = Problem::TooLong;
    return;
  }
  put_array_header(n);
  depth_.array(n);
  check_depth();
}

void AnswerWriter::nil() {
  if (!ok()) return;
  put('\xc0');
  depth_.scalar();
}

void AnswerWriter::boolean(bool b) {
  if (!ok()) return;
  put(b ? '\xc3' : '\xc2');
  depth_.scalar();
}

void AnswerWriter::integer(int64_t i) {
  if (!ok()) return;
  put_int(i);
  depth_.scalar();
}

void AnswerWriter::variant(std::string_view name) {
  if (!ok()) return;
  put('\x81');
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
  put(head);
  put_field();
  put_span(s);
  depth_.complete(2);
  check_depth();
}

// The heads of the values without elements: {"Kind": [, as a map of one
// entry, the kind's name and the array of the value's fields.
void AnswerWriter::bool_value(bool b, const Span& s) {
  scalar_value("\x81\xa4" "Bool" "\x92"sv, s, [&] { put(b ? '\xc3' : '\xc2'); });
}

void AnswerWriter::int_value(int64_t i, const Span& s) {
  scalar_value("\x81\xa3" "Int" "\x92"sv, s, [&] { put_int(i); });
}

void AnswerWriter::float_value(double f, const Span& s) {
  scalar_value("\x81\xa5" "Float" "\x92"sv, s, [&] { put_float(f); });
}

void AnswerWriter::string_value(std::string_view text, const Span& s) {
  if (!fits_msgpack_length(text.size())) {
    if (ok()) problem_ = Problem::TooLong;
    return;
  }
  scalar_value("\x81\xa6" "String" "\x92"sv, s, [&] { put_str(text); });
}

void AnswerWriter::nothing_value(const Span& s) {
  scalar_value("\x81\xa7" "Nothing" "\x91"sv, s, [] {});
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

void AnswerWriter::put_big_endian(uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) put(static_cast<char>(v >> (8 * i)));
}

void AnswerWriter::put_int(int64_t i) {
  auto tagged = [this](char tag, int64_t v, int bytes) {
    put(tag);
    put_big_endian(static_cast<uint64_t>(v), bytes);
  };
  if (i >= -32 && i < 128) return put(static_cast<char>(i));  // positive or negative fixint
  if (i < 0) {
    if (i >= INT8_MIN) return tagged('\xd0', i, 1);
    if (i >= INT16_MIN) return tagged('\xd1', i, 2);
    if (i >= INT32_MIN) return tagged('\xd2', i, 4);
    return tagged('\xd3', i, 8);
  }
  if (i <= UINT8_MAX) return tagged('\xcc', i, 1);
  if (i <= UINT16_MAX) return tagged('\xcd', i, 2);
  if (i <= UINT32_MAX) return tagged('\xce', i, 4);
  tagged('\xcf', i, 8);
}

void AnswerWriter::put_float(double f) {
  put('\xcb');
  put_big_endian(std::bit_cast<uint64_t>(f), 8);
}

void AnswerWriter::put_str(std::string_view s) {
  uint64_t n = s.size();
  if (n < 32) {
    put(static_cast<char>(0xa0 | n));
  } else if (n <= UINT8_MAX) {
    put('\xd9');
    put_big_endian(n, 1);
  } else if (n <= UINT16_MAX) {
    put('\xda');
    put_big_endian(n, 2);
  } else {
    put('\xdb');
    put_big_endian(n, 4);
  }
  put(s);
}

void AnswerWriter::put_array_header(uint64_t n) {
  if (n < 16) {
    put(static_cast<char>(0x90 | n));
  } else if (n <= UINT16_MAX) {
    put('\xdc');
    put_big_endian(n, 2);
  } else {
    put('\xdd');
    put_big_endian(n, 4);
  }
}

void AnswerWriter::put_span(const Span& s) {
  put('\x92');
  put_int(s.start);
  put_int(s.end);
}

void AnswerWriter::check_depth() {
  if (depth_.too_deep()) problem_ = Problem::TooDeep;
}

}  // namespace nushell_plugin
