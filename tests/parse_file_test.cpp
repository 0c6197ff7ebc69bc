// The source reader: preprocessing, positions and reading.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>
#include <vector>

#include "parse/file.h"
#include "parse/parse/parse.h"

namespace {

using parse::File;
using parse::FilePosition;

// Builds File objects from small texts and checks first the data they keep, then how they are
// read. The constructor prepares the text once, and positions, lines and slices afterwards refer
// to that prepared data, not to the source passed in. Reading moves pos and remembers the previous
// place in last_pos for unread, while lookups by index work from the number they are given. The
// later tests compare a File with a table decoded separately by utf8proc, so that mistakes in its
// position tracking show up.
std::string pre(std::string_view source) { return File(std::string(source), "").data; }

struct PreCase {
  std::string_view source;
  std::string_view data;
};

TEST(FilePreprocessing, Table) {
  const PreCase cases[] = {
      {"", "\n"},
      {" \t\r\n \u3000", "\n"},
      {"#!/usr/bin/env x", "\n"},
      {"// only a comment", "\n"},
      {"/* only a comment */", "\n"},
      {"#!/usr/bin/env x\nprint(1)", "print(1)\n"},
      {"#x\nprint(1)", "#x\nprint(1)\n"},
      {"  #!x\ny", "#!x\ny\n"},
      {"a /* x */ b", "a  b\n"},
      {"/** x **/y", "y\n"},
      {"a /*/ b", "a \n"},
      {"a /* never closed\nb", "a \n"},
      {"a//c\nb", "ab\n"},
      {"a // note\nb", "a b\n"},
      {"\"a//b\"\nc", "\"ac\n"},
      {"\"a\\/\\/b\"", "\"a//b\"\n"},
      {"\\///x\ny", "/y\n"},
      {"x\\\ny", "x\\y\n"},
      {"x\\", "x\\\n"},
      {"a\\\\/b", "a\\\\/b\n"},
      {"a/", "a/\n"},
      {"a/\\/x", "a/\\/x\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"abc\n", "abc\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(pre(c.source), c.data) << "source: " << c.source;
}

TEST(File, CharactersAndLinesDescribeData) {
  File f("ä\nb€\n", "p");
  // Characters are counted, not bytes: ä, line feed, b, € and line feed make five, although ä
  // takes two bytes and € three.
  ASSERT_EQ(f.char_count(), 5u);
  EXPECT_EQ(f.char_at(0), U'ä');
  EXPECT_EQ(f.index(1), "\nb€\n");
  EXPECT_EQ(f.char_at(3), U'€');
  EXPECT_EQ(f.line_text(0), "ä");
  EXPECT_EQ(f.line_text(1), "b€");
  // The data ends with a line feed, so the line after it exists and is empty.
  EXPECT_EQ(f.line_text(2), "");
  EXPECT_EQ(f.path, "p");
}

TEST(File, NextCountsLinesAndColumnsInCharacters) {
  File f("a\r\nä b", "");
  EXPECT_EQ(f.next(), U'a');
  EXPECT_EQ(f.next(), U'\r');
  // A carriage return is an ordinary character that takes a column; the line feed after it starts
  // the new line at column 0.
  EXPECT_EQ(f.pos, (FilePosition{2, 0, 2}));
  EXPECT_EQ(f.next(), U'\n');
  EXPECT_EQ(f.pos, (FilePosition{3, 1, 0}));
  EXPECT_EQ(f.next(), U'ä');
  EXPECT_EQ(f.pos, (FilePosition{4, 1, 1}));
  // Stepping back restores the position before the last read, here index 3, just before ä.
  f.unread();
  EXPECT_EQ(f.pos, (FilePosition{3, 1, 0}));
}

TEST(File, NextAtTheEndStillAdvances) {
  File f("", "");
  // Even an empty source yields one character, the appended line feed.
  EXPECT_EQ(f.next(), U'\n');
  FilePosition end = f.pos;
  EXPECT_EQ(f.next(), std::nullopt);
  EXPECT_EQ(f.last_pos, end);
  // A read past the end returns nothing but still raises the index: 1 after the line feed, then 2,
  // then 3. Line and column stay where they were, and last_pos holds the place before the read, so
  // unread can undo it.
  EXPECT_EQ(f.next(), std::nullopt);
  EXPECT_EQ(f.pos.index, 3u);
  EXPECT_EQ(f.pos.line, 1u);
  EXPECT_EQ(f.pos.column, 0u);
}

TEST(File, SkipWhitespacesUsesTheUnicodeSet) {
  File f("a\u00a0\u2028\u205f\u0085 \u200bz", "");
  f.next();
  f.skip_whitespaces();
  // U+200B (zero width space) is not white space.
  EXPECT_EQ(f.peek(), U'\u200b');
  // U+2028 and U+0085 are skipped as white space but do not count as line ends; only a line feed
  // does.
  EXPECT_EQ(f.pos.line, 0u);
  FilePosition before = f.pos;
  FilePosition last = f.last_pos;
  // With nothing to skip, last_pos must stay untouched too, or a following unread would go back to
  // the wrong place.
  f.skip_whitespaces();
  EXPECT_EQ(f.pos, before);
  EXPECT_EQ(f.last_pos, last);
}

TEST(File, CollectToWhitespace) {
  File f("abc def", "");
  EXPECT_EQ(f.collect_to_whitespace(), "abc");
  EXPECT_EQ(f.pos.index, 3u);
  // The white space that stopped the first call is not consumed, so a second call stands before it
  // and collects nothing.
  EXPECT_EQ(f.collect_to_whitespace(), "");
  EXPECT_EQ(f.pos.index, 3u);
  f.next();
  EXPECT_EQ(f.collect_to_whitespace(), "def");
  f.next();  // the final line feed
  EXPECT_EQ(f.collect_to_whitespace(), "");
  // At the end of the data the call makes one read that finds nothing, and that read still
  // advances the index.
  EXPECT_EQ(f.pos.index, f.char_count() + 1);
}

TEST(File, Index) {
  File f("ab€c", "");
  EXPECT_EQ(f.index(0), "ab€c\n");
  // Index 3 is a character count: the slice starts at byte 5, after a, b and the three bytes of €.
  EXPECT_EQ(f.index(3), "c\n");
  EXPECT_EQ(f.index(f.char_count()), "");
  EXPECT_EQ(f.index(f.char_count() + 10), "");
}

TEST(FilePosition, Prints) {
  EXPECT_EQ((FilePosition{7, 2, 0}).fmt(), "line 3, col. 1");
  EXPECT_EQ((FilePosition{0, 0, 0}).fmt(), "line 1, col. 1");
}

TEST(File, InvalidBytesBecomeReplacementCharacters) {
  // A stray byte and a cut-off two-byte sequence each become one replacement character.
  File f(std::string("a\xff\xc3", 3), "");
  EXPECT_EQ(f.data, "a\uFFFD\uFFFD\n");
}

// What a plain table of one entry per character says about `data`, decoded
// by utf8proc: the character, its byte index, its line and column.
struct Entry {
  char32_t ch;
  uint64_t byte;
  FilePosition at;
};

std::vector<Entry> plain_table(const std::string& data) {
  std::vector<Entry> table;
  FilePosition at;
  for (size_t b = 0; b < data.size();) {
    utf8proc_int32_t c;
    // The result is the number of bytes used, or negative for invalid input. Stopping on zero or
    // less keeps the loop from standing still or from adding a negative count to b.
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(data.data()) + b,
                              static_cast<utf8proc_ssize_t>(data.size() - b), &c);
    if (n <= 0) {
      ADD_FAILURE() << "data is not valid UTF-8 at byte " << b;
      return table;
    }
    table.push_back({static_cast<char32_t>(c), b, at});
    ++at.index;
    if (c == '\n') {
      ++at.line;
      at.column = 0;
    } else {
      ++at.column;
    }
    b += static_cast<size_t>(n);
  }
  return table;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Reading forward, peeking, jumping back and forth and cutting slices all
// agree with the plain table, across many table steps and character widths.
TEST(FileCompactPositions, AgreeWithAPlainCharacterTable) {
  // The texts mix characters of one to four bytes; the fourth puts wide ones at indexes 63 and
  // 128. The literal is split after \xff because a hex escape would otherwise take the following b
  // as another digit.
  const std::string sources[] = {
      repeat("ab c\n", 40),
      repeat("ä€𝄞x", 50) + "\n" + repeat("\t€", 70),
      "#!€ line\r\n" + repeat("a\r\nü\tb ", 30),
      repeat("x", 63) + "€" + repeat("y", 64) + "𝄞",
      std::string("a\xff"
                  "b\xe2\x82 c\xed\xa0\x80 ",
                  11) +
          repeat("é", 100),
      "€",
  };
  for (const auto& source : sources) {
    SCOPED_TRACE("source: " + source);
    File f(source, "");
    const std::vector<Entry> table = plain_table(f.data);
    ASSERT_EQ(f.char_count(), table.size());

    for (const Entry& e : table) {
      ASSERT_EQ(f.pos, e.at);
      ASSERT_EQ(f.peek(), e.ch);
      ASSERT_EQ(f.next(), e.ch);
    }
    EXPECT_EQ(f.next(), std::nullopt);

    // Every character once, in an order that jumps both ways.
    const uint64_t n = table.size();
    for (uint64_t k = 0; k < n; ++k) {
      const uint64_t i = (k * 37 + n / 2) % n;
      ASSERT_EQ(f.char_at(i), table[i].ch) << "index " << i;
      ASSERT_EQ(f.index(i), std::string_view(f.data).substr(table[i].byte)) << "index " << i;
      // Slice lengths run from 0 up to 129 and are cut at the end of the data. The table has no
      // entry for index n, so the byte after the last character comes from the data's size.
      const uint64_t to = std::min(n, i + k % 130);
      const uint64_t end = to < n ? table[to].byte : f.data.size();
      ASSERT_EQ(f.slice(i, to),
                std::string_view(f.data).substr(table[i].byte, end - table[i].byte));
    }
    // The test comes before the decrement, so the unsigned counter reaches index 0 and stops
    // without wrapping into the body.
    for (uint64_t i = n; i-- > 0;) ASSERT_EQ(f.char_at(i), table[i].ch) << "index " << i;

    // A saved position restored reads on from there.
    f.pos = table[n / 3].at;
    EXPECT_EQ(f.next(), table[n / 3].ch);
    EXPECT_EQ(f.slice(n, n + 5), "");
    // A slice whose end lies before its start is empty.
    EXPECT_EQ(f.slice(5, 2), "");

    uint64_t line = 0;
    size_t begin = 0;
    for (size_t lf; (lf = f.data.find('\n', begin)) != std::string::npos; begin = lf + 1) {
      EXPECT_EQ(f.line_text(line++), std::string_view(f.data).substr(begin, lf - begin));
    }
    // The loop leaves line at the number of line feeds, which names the empty line after the last
    // one. Lines further on read as empty too.
    EXPECT_EQ(f.line_text(line), "");
    EXPECT_EQ(f.line_text(line + 7), "");
  }
}

TEST(FileCompactPositions, InvalidBytesReadAsReplacementCharacters) {
  File f(std::string("\xe2\x82 a\xc0\x80\n\xf0\x9f", 9), "");
  EXPECT_EQ(f.data, "\uFFFD a\uFFFD\uFFFD\n\uFFFD\n");
  // The cut sequences E2 82 and F0 9F become one character each, while C0 80 becomes two. With the
  // space, the a and two line feeds that makes eight.
  EXPECT_EQ(f.char_count(), 8u);
  EXPECT_EQ(f.char_at(4), U'\uFFFD');
  f.pos = FilePosition{6, 1, 0};
  EXPECT_EQ(f.next(), U'\uFFFD');
  EXPECT_EQ(f.pos, (FilePosition{7, 1, 1}));
}

// An excerpt under an error after wide characters, tabs and a carriage
// return: columns and carets count characters.
TEST(FileCompactPositions, ExcerptsCountCharacters) {
  // On the second line the tab is column 1, g column 2 and the closing bracket column 8, so seven
  // carets follow a single space that stands for the tab.
  File f("€𝄞 = \"ä\"\r\n\tg(ü 1.)", "");
  auto r = parse::parse_block_advanced(f, {.single_statement = false, .close_on_eof = true});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(&f),
            "error parsing function args: statements cannot start with the ) character.\n"
            "  at line 2, col. 8\n\n"
            "  from line 2, col. 2 to line 2, col. 8\n"
            "    \tg(ü 1.)\n"
            "     ^^^^^^^ here");
}

}  // namespace
