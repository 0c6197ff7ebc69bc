// The source reader: preprocessing, positions and reading.
#include <gtest/gtest.h>

#include "parse/file.h"

namespace {

using parse::File;
using parse::FilePosition;

// The path stays empty because the table only looks at the preprocessed text.
std::string pre(std::string_view source) { return File(source, "").data; }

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

TEST(File, CharsAndLinesDescribeData) {
  File f("ä\nb€\n", "p");
  // Five characters in eight bytes: ä takes bytes 0 and 1, € takes 4 to 6. So lines holds the byte
  // offsets of the two line feeds, 2 and 7, not character indexes.
  ASSERT_EQ(f.chars.size(), 5u);
  EXPECT_EQ(f.chars[0].ch, U'ä');
  EXPECT_EQ(f.chars[1].byte, 2u);
  EXPECT_EQ(f.chars[3].ch, U'€');
  EXPECT_EQ(f.lines, (std::vector<uint64_t>{2, 7}));
  EXPECT_EQ(f.line_text(0), "ä");
  EXPECT_EQ(f.line_text(1), "b€");
  EXPECT_EQ(f.line_text(2), "");
  EXPECT_EQ(f.path, "p");
}

TEST(File, NextCountsLinesAndColumnsInCharacters) {
  // A position is index, line, column, all from zero. The carriage return counts as a column; only
  // the line feed starts a new line. unread goes back to the position before the last next.
  File f("a\r\nä b", "");
  EXPECT_EQ(f.next(), U'a');
  EXPECT_EQ(f.next(), U'\r');
  EXPECT_EQ(f.pos, (FilePosition{2, 0, 2}));
  EXPECT_EQ(f.next(), U'\n');
  EXPECT_EQ(f.pos, (FilePosition{3, 1, 0}));
  EXPECT_EQ(f.next(), U'ä');
  EXPECT_EQ(f.pos, (FilePosition{4, 1, 1}));
  f.unread();
  EXPECT_EQ(f.pos, (FilePosition{3, 1, 0}));
}

TEST(File, NextAtTheEndStillAdvances) {
  File f("", "");
  EXPECT_EQ(f.next(), U'\n');
  FilePosition end = f.pos;
  EXPECT_EQ(f.next(), std::nullopt);
  // last_pos is the position before the latest call, also when that call found nothing. Past the
  // end only the index grows, here from 1 to 3.
  EXPECT_EQ(f.last_pos, end);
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
  // U+2028 and U+0085 are skipped as white space but do not count as line ends.
  EXPECT_EQ(f.pos.line, 0u);
  FilePosition before = f.pos;
  FilePosition last = f.last_pos;
  // With nothing to skip, last_pos must stay too, or a later unread would go to the wrong place.
  f.skip_whitespaces();
  EXPECT_EQ(f.pos, before);
  EXPECT_EQ(f.last_pos, last);
}

TEST(File, CollectToWhitespace) {
  File f("abc def", "");
  EXPECT_EQ(f.collect_to_whitespace(), "abc");
  EXPECT_EQ(f.pos.index, 3u);
  EXPECT_EQ(f.collect_to_whitespace(), "");
  EXPECT_EQ(f.pos.index, 3u);
  f.next();
  EXPECT_EQ(f.collect_to_whitespace(), "def");
  f.next();  // the final line feed
  EXPECT_EQ(f.collect_to_whitespace(), "");
  // At white space the index stays put, but running into the end moves it one past the last
  // character, as a failed next does.
  EXPECT_EQ(f.pos.index, f.chars.size() + 1);
}

TEST(File, Index) {
  File f("ab€c", "");
  EXPECT_EQ(f.index(0), "ab€c\n");
  // The argument counts characters: c is character 3 but byte 5.
  EXPECT_EQ(f.index(3), "c\n");
  EXPECT_EQ(f.index(f.chars.size()), "");
  EXPECT_EQ(f.index(f.chars.size() + 10), "");
}

TEST(FilePosition, Prints) {
  EXPECT_EQ((FilePosition{7, 2, 0}).fmt(), "line 3, col. 1");
  EXPECT_EQ((FilePosition{0, 0, 0}).fmt(), "line 1, col. 1");
}

TEST(File, InvalidBytesBecomeReplacementCharacters) {
  // 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence that the input cuts off;
  // each gives one U+FFFD.
  File f(std::string_view("a\xff\xc3", 3), "");
  EXPECT_EQ(f.data, "a\uFFFD\uFFFD\n");
}

}  // namespace
