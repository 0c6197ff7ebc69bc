// The type syntax.
#include <gtest/gtest.h>

#include "parse/parse/parse.h"

namespace {

using parse::File;
using script::VSingleType;
using script::VType;

struct Read {
  std::string text;  // the type printed, or the error message's first line
  bool closed = false;
  uint64_t index = 0;  // where reading stopped
};

// Folds success and failure into one text, so a table row can expect either. A failed read reports
// closed as false.
Read read(std::string_view source, bool in_args) {
  File f(std::string(source), "");
  auto r = parse::parse_type_adv(f, in_args);
  if (!r.ok()) {
    std::string m = r.error().to_string();
    // When the message has no newline, find gives npos and substr keeps all of it.
    return {"ERR " + m.substr(0, m.find('\n')), false, f.pos.index};
  }
  auto& t = *r;
  return {t.type.to_string(), t.closed, f.pos.index};
}

struct Case {
  std::string_view source;
  bool in_args;
  std::string_view text;
  bool closed;
};

// With in_args a bracket touching a name closes the type; without it the bracket belongs to the
// name, as in "a)b". After a blank it closes in both modes. Names are lowercased, also beyond
// ASCII, except before a bracket, so "Thread(int)" is a variant and not the thread type. The dots
// of a list need a blank before them: "[int...]" holds one odd name. In "[int string ...]" the
// last type wins.
TEST(ParseType, Syntax) {
  for (const Case& c : std::initializer_list<Case>{
           {"int/string", false, "int/string", false},
           {"Int / STRING", false, "int/string", false},
           {"&[int ...]", false, "&[int ...]", false},
           {"[int [float bool]]", false, "[int [float bool]]", false},
           {"[int...]", false, "[int...]", false},
           {"[int string ...]", false, "[string ...]", false},
           {"[]", false, "[]", false},
           {"[ ]", false, "[]", false},
           {"fn()", false, "fn()", false},
           {"thread(int)", false, "thread(int)", false},
           {"Err(string)", false, "Err(string)", false},
           {"MyType", false, "mytype", false},
           {"ÄBC", false, "äbc", false},
           {"my-type", false, "my-type", false},
           {"Thread(int)", false, "Thread(int)", false},
           {"int )", false, "int", true},
           {"int)", false, "int)", false},
           {"a)b", false, "a)b", false},
           {"[int])", false, "[int]", true},
           {"int)", true, "int", true},
           {"[int] )", true, "[int]", true},
           {"int )", true, "int", true},
           {"int/float)", true, "int/float", true},
           {"&int)", true, "&int", true},
           {"thread(int))", true, "thread(int)", true},
           {"fn((int)))", true, "fn((int))", true},
           {"int/", false, "ERR expected type, found EOF instead.", false},
           {"[...]", false, "ERR \"[...]\" is not a type.", false},
           {"Name(int string)", false, "ERR \"Name(int s\" is not a type.", false},
       }) {
    Read r = read(c.source, c.in_args);
    EXPECT_EQ(r.text, c.text) << "source: " << c.source;
    EXPECT_EQ(r.closed, c.closed) << "source: " << c.source;
  }
}

// A bracket touching the name is taken by the single-type parser, while one after a blank is left
// for parse_type_adv to find. Code calling the single-type parser must not read closed == false as
// proof that no bracket follows.
TEST(ParseType, ClosedBySingleOrByWhole) {
  File f("int )", "");
  auto s = parse::parse_single_type_adv(f, true);
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(s->closed);
  File g("int)", "");
  auto t = parse::parse_single_type_adv(g, true);
  EXPECT_TRUE(t->closed);
}

// The last type in a group is the output and those before it are the arguments. Alternatives among
// the arguments are multiplied out into separate signatures.
TEST(ParseType, FunctionSignatures) {
  File f("fn((int/float string/bool float))", "");
  auto r = parse::parse_type_adv(f, false);
  ASSERT_TRUE(r.ok());
  const auto& t = r->type;
  ASSERT_EQ(t.types.size(), 1u);
  const auto* fn = t.types[0].as<VSingleType::Function>();
  ASSERT_NE(fn, nullptr);
  // Has to stop the test on a wrong count, as the loop below indexes four signatures.
  ASSERT_EQ(fn->signatures.size(), 4u);
  // The order matters: the first argument changes slowest, so both int rows come before the float
  // rows.
  const std::vector<VSingleType> expected[] = {
      {VSingleType::Int{}, VSingleType::String{}},
      {VSingleType::Int{}, VSingleType::Bool{}},
      {VSingleType::Float{}, VSingleType::String{}},
      {VSingleType::Float{}, VSingleType::Bool{}},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fn->signatures[i].args, expected[i]) << i;
    EXPECT_EQ(fn->signatures[i].out, VType(VSingleType::Float{}));
  }

  // The first group gives two signatures, int to string and float to string; the second adds one
  // with no arguments and the output bool.
  File g("fn((int/float string) (bool))", "");
  auto r2 = parse::parse_type_adv(g, false);
  const auto* fn2 = r2->type.types[0].as<VSingleType::Function>();
  ASSERT_EQ(fn2->signatures.size(), 3u);
  EXPECT_TRUE(fn2->signatures[2].args.empty());
  EXPECT_EQ(fn2->signatures[2].out, VType(VSingleType::Bool{}));

  // Alternatives in the output are not multiplied out: one signature keeps both types.
  File h("fn((int/float))", "");
  auto r3 = parse::parse_type_adv(h, false);
  const auto* fn3 = r3->type.types[0].as<VSingleType::Function>();
  ASSERT_EQ(fn3->signatures.size(), 1u);
  EXPECT_EQ(fn3->signatures[0].out.types.size(), 2u);
}

TEST(ParseType, EmptyGroupBracketIsAName) {
  // The inner ")" is a name; the last one ends it and closes the group, so
  // the function type is still open.
  File f("fn(())", "");
  auto r = parse::parse_type_adv(f, false);
  // The text runs out before the function type is closed, which is an error here and not a
  // warning.
  ASSERT_FALSE(r.ok());
  File g("fn(()))", "");
  auto r2 = parse::parse_type_adv(g, false);
  ASSERT_TRUE(r2.ok());
  const auto* fn = r2->type.types[0].as<VSingleType::Function>();
  ASSERT_EQ(fn->signatures.size(), 1u);
  // As the only type in its group, the name is the output, just as bool is in "(bool)".
  EXPECT_EQ(fn->signatures[0].out, VType(VSingleType::CustomTypeS{")"}));
}

// The two names are treated differently: the variant keeps its capitals, while the type inside it
// is lowercased like other type names.
TEST(ParseType, EnumVariantKeepsItsCase) {
  File f("MyErr(MyType)", "");
  auto r = parse::parse_type_adv(f, false);
  const auto* e = r->type.types[0].as<VSingleType::EnumVariantS>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "MyErr");
  EXPECT_EQ(e->inner, VType(VSingleType::CustomTypeS{"mytype"}));
}

TEST(ParseType, Warnings) {
  testing::internal::CaptureStderr();
  // The x stands where a bracket should be and is taken as the closing one, so the type is
  // complete although the text never closes it.
  Read r = read("fn((int) x", false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Found char 'x' in fn type when ')' or '(' was expected (will be treated as ')'). "
            "format is fn((input11 input12 output1) (input21 input22 output2))\n");
  EXPECT_EQ(r.text, "fn((int))");
  testing::internal::CaptureStderr();
  // The inner type ends at the blank. Only a warning follows, whereas "Name(int string)" in the
  // syntax table is an error.
  r = read("thread(int string", false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warn: Parsed type thread(inner_type), but might have missed the closing bracket!\n");
  EXPECT_EQ(r.text, "thread(int)");
}

TEST(ParseType, Limits) {
  std::string deep;
  // Alternates two kinds of nesting, so the limit has to count levels across both of them.
  for (int i = 0; i < 100000; ++i) deep += "&[thread(";
  EXPECT_TRUE(read(deep, false).text.starts_with("ERR statements or types are nested too deeply"));
  std::string wide = "fn((";
  // Twelve arguments with four alternatives each would make 4^12 = 16777216 signatures from about
  // a hundred characters, so the parser has to refuse by count.
  for (int i = 0; i < 12; ++i) wide += "a/b/c/d ";
  wide += "int))";
  EXPECT_EQ(read(wide, false).text, "ERR function type has too many signatures.");
}

// Each result is one choice of a single type per argument: int/float and string give [int, string]
// and [float, string].
TEST(ParseType, GetAllSingleTypes) {
  std::vector<VType> args{VType(std::vector<VSingleType>{VSingleType::Int{}, VSingleType::Float{}}),
                          VType(VSingleType::String{})};
  auto all = parse::get_all_single_types(args);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0][0], VSingleType(VSingleType::Int{}));
  EXPECT_EQ(all[1][0], VSingleType(VSingleType::Float{}));
  // No arguments still give one result, the empty list, because there is exactly one way to choose
  // nothing.
  EXPECT_EQ(parse::get_all_single_types({}).size(), 1u);
}

}  // namespace
