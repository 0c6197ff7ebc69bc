// The compile-time macro: inline and file forms, arguments, values that may
// and may not leave their script, errors, nesting and libraries.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "parse/file.h"
#include "script/code_macro/macro.h"
#include "support/test_lib.h"

namespace {

using velk_test::parse_text;
using velk_test::run_value;
namespace fs = std::filesystem;

// Parses the text as if it stood in a file at `path`, runs the script and gives its printed value.
// Relative file macros are looked up beside that path, so only texts that name such a file need
// one.
std::string value_of(std::string_view text, const fs::path& path = {}) {
  return run_value(parse_text(text, path));
}

// Values refused for different reasons share this one message. The test compares it as a prefix,
// so whatever the parser prints after the closing bracket is left open.
const std::string kNotSafe =
    "error in macro: static value cannot safely be shared (cannot use value returned by "
    "velk-static in your code - maybe it was a reference, an enum, ...)";

TEST(Macro, InlineValuesAndArguments) {
  EXPECT_EQ(value_of("!(velk { [1 \"a\" [2.5 true ...]] })"), "[1 \"a\" [2.5 true ...]]");
  EXPECT_EQ(value_of("!(velk {args})"), "[...]");
  // Arguments reach the macro's script as strings, so 12 arrives as "12". A bracket inside quotes
  // does not close the macro.
  EXPECT_EQ(value_of("!(velk { args } 12 \"a (b)\" c)"), "[\"12\" \"a (b)\" \"c\" ...]");
  EXPECT_EQ(value_of("x = !(velk { 40 }) x.add(2)"), "42");
}

TEST(Macro, PrintedForm) {
  // Built by hand, without parsing: the printed form is made from the finished value, not from the
  // macro's source.
  script::Macro m{script::Macro::StaticVelk{script::VData::integer(5)}};
  std::string out;
  m.fmtgs(out);
  EXPECT_EQ(out, "velk 5");
}

TEST(Macro, ValuesThatCannotLeaveTheirScript) {
  // The check looks inside tuples and lists as well as at the outermost value. In the last two
  // texts the pop has already emptied l, so only its type can cause the refusal.
  for (const char* text : {"!(velk { x = 1 &x })", "!(velk { Some: 1 })", "!(velk { [1 Err: 2] })",
                           "!(velk { thread(() 1) })",
                           // A function would use the macro script's slots and tables.
                           "!(velk { (a int) a })", "!(velk { [1 [(a int) a]] })",
                           // Even empty, the list's type holds the macro script's numbers.
                           "!(velk { l = [Some: 1 ...] &l.pop() l })",
                           "!(velk { l = [[Some: 1 ...] ...] &l.pop() [1 l] })"}) {
    auto r = parse_text(text);
    ASSERT_FALSE(r.script) << text;
    EXPECT_TRUE(r.plain.starts_with("failed while parsing: " + kNotSafe)) << r.plain;
  }
}

TEST(Macro, Errors) {
  struct Case {
    const char* text;
    // A std::string, because the check below joins it to a literal with +, which two plain
    // character pointers would not allow.
    std::string message;
  } cases[] = {
      {"!(Velk {1})", "unknown macro type 'Velk', try velk-include or velk-static."},
      {"!(velk{1})", "unknown macro type 'velk{1})', try velk-include or velk-static."},
      {"!(velk { 1 } a b",
       "found EOF in the arguments of a macro before its closing round bracket."},
      {"!(velk { 1 } \"open",
       "found EOF in the arguments of a macro before its closing round bracket."},
      {"!(velk { 1 }", "found EOF in the arguments of a macro before its closing round bracket."},
      {"!(velk no_such_file.velk)",
       "can't include velk code because no file was found at that path"},
      {"!(velk { [1 2 })",
       "error in velk statement argument: failed while parsing: statements cannot start with the } "
       "character."},
  };
  for (const Case& c : cases) {
    auto r = parse_text(c.text);
    ASSERT_FALSE(r.script) << c.text;
    EXPECT_TRUE(r.plain.starts_with("failed while parsing: error in macro: " + c.message))
        << c.text << "\n"
        << r.plain;
    // The error is positioned from the macro's start.
    EXPECT_NE(r.plain.find("line 1, col. 1"), std::string::npos) << r.plain;
  }
}

TEST(Macro, FileForm) {
  fs::path dir = velk_test::temp_dir();
  fs::create_directories(dir / "inc" / "adir");
  std::ofstream(dir / "inc" / "add.velk") << "args.get(0)";
  std::ofstream(dir / "inc" / "nested.velk") << "[!(velk add.velk \"from nested\") 1]";
  std::ofstream(dir / "inc" / "bad.velk") << "\xFF\xFE";
  // This file is never written: only its directory matters, as the place where relative names are
  // looked up.
  fs::path outer = dir / "inc" / "outer.velk";
  // get returns an optional, which prints as a tuple: ["word"] when the argument exists.
  EXPECT_EQ(value_of("!(velk add.velk word)", outer), "[\"word\"]");
  EXPECT_EQ(value_of("!(velk \"" + (dir / "inc" / "add.velk").string() + "\" x)"), "[\"x\"]");
  // Nested macros look up paths beside the included file.
  EXPECT_EQ(value_of("!(velk inc/nested.velk)", dir / "outer.velk"), "[[\"from nested\"] 1]");
  EXPECT_EQ(value_of("!(velk { !(velk { [2 !(velk { 3 })] }) })"), "[2 3]");
  // Three ways to fail on a path that exists: bytes that are not UTF-8, a directory, and a device
  // that never reaches an end of file.
  for (const char* unreadable : {"!(velk bad.velk)", "!(velk adir)", "!(velk /dev/zero)"}) {
    auto r = parse_text(unreadable, outer);
    EXPECT_TRUE(r.plain.starts_with(
        "failed while parsing: error in macro: can't include velk code because the file could "
        "not be read"))
        << r.plain;
  }
}

TEST(Macro, FileThatIncludesItselfIsAParseError) {
  fs::path dir = velk_test::temp_dir();
  // Each parse of the file starts another one, so the nesting limit is what ends the recursion.
  std::ofstream(dir / "self.velk") << "!(velk self.velk)";
  auto r = parse_text("!(velk self.velk)", dir / "outer.velk");
  ASSERT_FALSE(r.script);
  EXPECT_TRUE(
      r.plain.starts_with("failed while parsing: error in macro: error in velk statement "
                          "argument: failed while parsing: error in macro: "))
      << r.plain.substr(0, 300);
  // The limit is hit at the innermost level, behind one pair of prefixes per level, so it is
  // searched for anywhere in the message.
  EXPECT_NE(r.plain.find("statements or types are nested too deeply"), std::string::npos);
}

TEST(Macro, SeparateVariantTables) {
  // The macro's Some is numbered in its own table; it gives only the number.
  EXPECT_EQ(value_of("x = Other: 1 !(velk { y = Some: 2 switch! y { Some(int) y.noenum() } })"),
            "2");
}

TEST(Macro, ScriptWithALibraryReleasesIt) {
  ::signal(SIGPIPE, SIG_IGN);
  std::string record = velk_test::use_test_lib("ok");
  fs::path dir = velk_test::temp_dir();
  std::ofstream(dir / "uses_lib.velk") << "lib " << velk_test::test_lib_path() << "\nsum(20 22)";
  auto r = parse_text("!(velk uses_lib.velk)", dir / "outer.velk");
  EXPECT_EQ(run_value(r), "42");
  // Checked while r still holds the outer script, so the library must close without waiting for
  // that script to be destroyed.
  EXPECT_TRUE(velk_test::wait_for_closed(record));
  EXPECT_TRUE(r.script->info->libs.empty());

  record = velk_test::use_test_lib("ok");
  auto inline_lib = parse_text("!(velk {lib " + velk_test::test_lib_path() + "\nsum(1 2)\n})");
  EXPECT_EQ(run_value(inline_lib), "3");
  EXPECT_TRUE(velk_test::wait_for_closed(record));
}

}  // namespace
