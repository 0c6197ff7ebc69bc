#include "parse/file.h"

#include <utf8proc.h>

#include <utility>

namespace parse {

std::string FilePosition::fmt() const {
  return "line " + std::to_string(line + 1) + ", col. " + std::to_string(column + 1);
}

namespace {

// Code points of `text`; a byte that starts no valid sequence becomes U+FFFD
// (callers hand in valid UTF-8, this only keeps the File sound regardless).
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  auto p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c;
    auto n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {
      out.push_back(0xFFFD);
      n = 1;
    } else {
      out.push_back(static_cast<char32_t>(c));
    }
    p += n;
    left -= n;
  }
  return out;
}

// Drops comments and resolves the backslash sequences of `src[from..]`.
std::vector<char32_t> strip_comments(const std::vector<char32_t>& src, size_t from) {
  std::vector<char32_t> out;
  out.reserve(src.size() - from);
  size_t i = from;
  const size_t n = src.size();
  while (i < n) {
    char32_t c = src[i];
    bool has_next = i + 1 < n;
    char32_t d = has_next ? src[i + 1] : 0;
    if (c == '/' && has_next && d == '/') {
      // The line feed belongs to the comment.
      i += 2;
      while (i < n && src[i] != '\n') ++i;
      if (i < n) ++i;
    } else if (c == '/' && has_next && d == '*') {
      size_t j = i + 2;
      while (j + 1 < n && !(src[j] == '*' && src[j + 1] == '/')) ++j;
      i = j + 1 < n ? j + 2 : n;
    } else if (c == '/' && has_next) {
      out.push_back(c);
      out.push_back(d);
      i += 2;
    } else if (c == '\\' && has_next && d == '/') {
      // An escaped slash never begins a comment; what follows is examined.
      out.push_back('/');
      i += 2;
    } else if (c == '\\' && has_next && d == '\n') {
      out.push_back('\\');
      i += 2;
    } else if (c == '\\' && has_next) {
      out.push_back(c);
      out.push_back(d);
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

File::File(std::string_view source, std::filesystem::path path_) : path(std::move(path_)) {
  std::vector<char32_t> src = decode(source);
  size_t start = 0;
  if (src.size() >= 2 && src[0] == '#' && src[1] == '!') {
    start = src.size();
    for (size_t i = 0; i < src.size(); ++i) {
      if (src[i] == '\n') {
        start = i;
        break;
      }
    }
  }
  while (start < src.size() && is_white_space(src[start])) ++start;
  std::vector<char32_t> text = strip_comments(src, start);
  if (text.empty() || text.back() != '\n') text.push_back('\n');

  chars.reserve(text.size());
  for (char32_t c : text) {
    chars.push_back(FileChar{data.size(), c});
    if (c == '\n') lines.push_back(data.size());
    append_utf8(data, c);
  }
}

std::optional<char32_t> File::next() {
  last_pos = pos;
  uint64_t i = pos.index;
  pos.index = i + 1;
  if (i >= chars.size()) return std::nullopt;
  char32_t c = chars[i].ch;
  if (c == '\n') {
    ++pos.line;
    pos.column = 0;
  } else {
    ++pos.column;
  }
  return c;
}

std::optional<char32_t> File::peek() const {
  if (pos.index >= chars.size()) return std::nullopt;
  return chars[pos.index].ch;
}

void File::skip_whitespaces() {
  while (pos.index < chars.size() && is_white_space(chars[pos.index].ch)) next();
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
  if (i >= chars.size()) return {};
  return std::string_view(data).substr(chars[i].byte);
}

std::string_view File::line_text(uint64_t line) const {
  uint64_t begin = line == 0 ? 0 : (line - 1 < lines.size() ? lines[line - 1] + 1 : data.size());
  uint64_t end = line < lines.size() ? lines[line] : data.size();
  if (begin > end) begin = end;
  return std::string_view(data).substr(begin, end - begin);
}

std::string_view File::slice(uint64_t from, uint64_t to) const {
  uint64_t n = chars.size();
  if (to > n) to = n;
  if (from > to) from = to;
  uint64_t b = from < n ? chars[from].byte : data.size();
  uint64_t e = to < n ? chars[to].byte : data.size();
  return std::string_view(data).substr(b, e - b);
}

}  // namespace parse
