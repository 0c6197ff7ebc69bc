// The preprocessed text of one source, read character by character.
//
// The parser reads a `File` through `next`, peeks with `peek`, un-reads one
// character by assigning `last_pos` to `pos`, and goes back by restoring a
// saved `pos`. Positions count characters (Unicode scalar values), not bytes,
// and always refer to the preprocessed text. The text is kept as UTF-8 only,
// with a sparse table to find a character by its index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace script {
struct MacroExpander;
}

namespace parse {

struct FilePosition {
  uint64_t index = 0;   // characters before the position (may pass the end)
  uint64_t line = 0;    // line feeds read before the position
  uint64_t column = 0;  // characters read since the last line feed

  bool operator==(const FilePosition&) const = default;
  // "line L, col. C", both counted from 1.
  std::string fmt() const;
};

using base::append_utf8;
using base::is_white_space;

class File {
 public:
  // Takes the text over; invalid UTF-8 becomes U+FFFD (callers normally hand
  // in valid text). Preprocessing drops a leading "#!" line, leading white
  // space and comments, resolves the backslash sequences and ends the text
  // with a line feed.
  File(std::string source, std::filesystem::path path);

  FilePosition pos;       // the next character to read
  FilePosition last_pos;  // before the last character read
  std::filesystem::path path;
  // Never empty, ends with a line feed. Read only: the character table below
  // describes it.
  std::string data;
  // Nesting depth of the parse in progress; the parser bounds it so that
  // deeply nested input ends in a parse error, not a stack overflow.
  uint64_t depth = 0;
  // Deepest level reached below the statement being read; a dot chain adds
  // to it, since each link wraps the whole statement so far.
  uint64_t peak = 0;
  // What expands a compile-time macro met in this text: given by the
  // whole-script entry; without one, a macro is not available.
  const script::MacroExpander* macros = nullptr;

  // Number of characters in `data`; FilePosition::index counts them.
  uint64_t char_count() const { return count_; }
  // The character with index `i`, which must be less than char_count().
  char32_t char_at(uint64_t i) const;

  // Reads one character; at the end the index still moves one further.
  std::optional<char32_t> next();
  // The next character, not read.
  std::optional<char32_t> peek() const;
  // Un-reads the last character read.
  void unread() { pos = last_pos; }
  void skip_whitespaces();
  // Reads up to the next white space, which stays unread.
  std::string collect_to_whitespace();
  // The rest of `data` from character `i`; empty past the end.
  std::string_view index(uint64_t i) const;
  // Whether the unread rest of the text starts with `prefix`.
  bool rest_starts_with(std::string_view prefix) const { return index(pos.index).starts_with(prefix); }
  // The text of line `line` without its line feed (empty after the last).
  std::string_view line_text(uint64_t line) const;
  // The text of characters [from, to) (clamped to the text).
  std::string_view slice(uint64_t from, uint64_t to) const;

 private:
  // Byte index in `data` of character `i` (at most char_count()).
  uint64_t byte_of(uint64_t i) const;

  uint64_t count_ = 0;
  // Characters are found from the byte index of every kMarkStep-th one,
  // kept only when some character takes more than one byte; for ASCII text
  // the character index is the byte index.
  static constexpr uint64_t kMarkStep = 64;
  std::vector<uint64_t> marks_;
  // The last character looked up, so that reading on from it takes one step
  // (the parser reads forward, and peeks before it reads).
  mutable uint64_t cursor_index_ = 0;
  mutable uint64_t cursor_byte_ = 0;
};

}  // namespace parse
