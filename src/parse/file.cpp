/*
 * Turns raw source text into the form the parser reads, then serves it by character index. The
 * constructor works in a fixed order: it makes the bytes valid UTF-8, drops the prefix and
 * comments, adds the final line feed, and only then counts characters and records marks, since the
 * marks are byte offsets into the finished text. Reading goes through `next` and `peek`, which
 * look characters up with `byte_of`; that lookup starts from a mark or from the cursor left by the
 * previous one.
 */
#include "parse/file.h"

#include <algorithm>
#include <utility>

namespace parse {

std::string FilePosition::fmt() const {
  return "line " + std::to_string(line + 1) + ", col. " + std::to_string(column + 1);
}

namespace {

// Length of the sequence that starts with `lead`, in valid UTF-8.
uint64_t sequence_length(char lead) {
  // Only meaningful for a lead byte: a continuation byte such as 0xA9 would be taken for a
  // two-byte lead.
  const auto b = static_cast<unsigned char>(lead);
  if (b < 0x80) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

// The character that starts at byte `at` of valid UTF-8 text.
char32_t decode_at(std::string_view text, uint64_t at) {
  auto byte = [&](uint64_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + k]));
  };
  // The lead byte gives the high bits and each continuation byte six more: for C3 A9, 0x03 << 6 |
  // 0x29 is 0xE9.
  const char32_t lead = byte(0);
  if (lead < 0x80) return lead;
  if (lead < 0xE0) return (lead & 0x1F) << 6 | (byte(1) & 0x3F);
  if (lead < 0xF0) return (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  return (lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
}

// Drops comments and resolves the backslash sequences of `text[from..]`, in
// place (the result is never longer than what it is made from). Working on
// bytes is working on characters here: in UTF-8 the bytes of "/", "*", "\"
// and the line feed stand for those characters only.
void strip_comments(std::string& text, size_t from) {
  const size_t n = text.size();
  // `out` starts at 0 rather than at `from`, which is what drops the skipped prefix. It never
  // passes `i`, so a write cannot overwrite a byte still to be read.
  size_t out = 0;
  size_t i = from;
  auto copy = [&](char c) { text[out++] = c; };
  while (i < n) {
    const char c = text[i];
    const bool has_next = i + 1 < n;
    const char d = has_next ? text[i + 1] : 0;
    if (c == '/' && has_next && d == '/') {
      // The line feed belongs to the comment.
      size_t lf = text.find('\n', i + 2);
      i = lf == std::string::npos ? n : lf + 1;
    } else if (c == '/' && has_next && d == '*') {
      size_t close = text.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 2;
    } else if (c == '/' && has_next) {
      copy(c);
      copy(d);
      i += 2;
    } else if (c == '\\' && has_next && d == '/') {
      // An escaped slash never begins a comment; what follows is examined.
      copy('/');
      i += 2;
    } else if (c == '\\' && has_next && d == '\n') {
      copy('\\');
      i += 2;
    } else if (c == '\\' && has_next) {
      // Both characters stay for `parse_string` to resolve. Copying them as a pair also keeps the
      // second backslash of "\\" from being paired with the character after it.
      copy(c);
      copy(d);
      i += 2;
    } else {
      copy(c);
      ++i;
    }
  }
  text.resize(out);
}

}  // namespace

File::File(std::string source, std::filesystem::path path_)
    : path(std::move(path_)), data(std::move(source)) {
  if (!base::is_valid_utf8(data)) data = base::decode_utf8_lossy(data);
  size_t start = 0;
  // Stops at the line feed, which the white-space loop then skips; without one the whole text is
  // dropped.
  if (data.starts_with("#!")) start = std::min(data.find('\n'), data.size());
  while (start < data.size() && is_white_space(decode_at(data, start))) {
    start += sequence_length(data[start]);
  }
  strip_comments(data, start);
  if (data.empty() || data.back() != '\n') data.push_back('\n');
  data.shrink_to_fit();  // the source's spare room, and what preprocessing dropped

  const bool ascii = std::all_of(data.begin(), data.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    count_ = data.size();
    return;
  }
  for (uint64_t at = 0; at < data.size(); at += sequence_length(data[at]), ++count_) {
    // Character 0 always gets a mark here, so an empty `marks_` means ASCII text; `byte_of` and
    // `char_at` rely on that.
    if (count_ % kMarkStep == 0) marks_.push_back(at);
  }
}

uint64_t File::byte_of(uint64_t i) const {
  if (i >= count_) return data.size();
  if (marks_.empty()) return i;
  // For i = 130 the nearest mark is number 2, at character 128, which leaves two steps. The cursor
  // replaces it only when it lies beyond the mark and not beyond `i`, because the walk goes
  // forward only.
  uint64_t from = i - i % kMarkStep;
  uint64_t at = marks_[i / kMarkStep];
  if (cursor_index_ <= i && cursor_index_ > from) {
    from = cursor_index_;
    at = cursor_byte_;
  }
  for (; from < i; ++from) at += sequence_length(data[at]);
  cursor_index_ = i;
  cursor_byte_ = at;
  return at;
}

char32_t File::char_at(uint64_t i) const {
  if (marks_.empty()) return static_cast<unsigned char>(data[i]);
  return decode_at(data, byte_of(i));
}

std::optional<char32_t> File::next() {
  // Set even when the read fails, so `unread` also takes back the extra step past the end. Line
  // and column stay as they were in that case.
  last_pos = pos;
  uint64_t i = pos.index;
  pos.index = i + 1;
  if (i >= count_) return std::nullopt;
  char32_t c = char_at(i);
  if (c == '\n') {
    ++pos.line;
    pos.column = 0;
  } else {
    ++pos.column;
  }
  return c;
}

std::optional<char32_t> File::peek() const {
  if (pos.index >= count_) return std::nullopt;
  return char_at(pos.index);
}

void File::skip_whitespaces() {
  while (pos.index < count_ && is_white_space(char_at(pos.index))) next();
}

std::string File::collect_to_whitespace() {
  std::string out;
  while (true) {
    auto c = next();
    if (!c) return out;
    if (is_white_space(*c)) {
      unread();
      return out;
    }
    append_utf8(out, *c);
  }
}

std::string_view File::index(uint64_t i) const {
  if (i >= count_) return {};
  return std::string_view(data).substr(byte_of(i));
}

std::string_view File::line_text(uint64_t line) const {
  const std::string_view text(data);
  size_t begin = 0;
  for (uint64_t l = 0; l < line; ++l) {
    size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) return {};
    begin = lf + 1;
  }
  size_t end = std::min(text.find('\n', begin), text.size());
  return text.substr(begin, end - begin);
}

std::string_view File::slice(uint64_t from, uint64_t to) const {
  // `to` is clamped first, so a reversed range or one past the end gives an empty view instead of
  // an underflowing length.
  to = std::min(to, count_);
  from = std::min(from, to);
  uint64_t b = byte_of(from);
  uint64_t e = byte_of(to);
  return std::string_view(data).substr(b, e - b);
}

}  // namespace parse
