// README.md stays true: its reference names every built-in, in the list's
// order, and each of its velk examples runs to the value it states.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "script/builtins/builtins.h"
#include "support/run_script.h"

namespace {

std::string readme() {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/README.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of the section under `heading` ("## ..."), up to the next one.
std::string_view section(std::string_view text, std::string_view heading) {
  const std::string start = "\n" + std::string(heading) + "\n";
  const size_t at = text.find(start);
  if (at == std::string_view::npos) return {};
  text.remove_prefix(at + start.size());
  return text.substr(0, text.find("\n## "));
}

// The built-ins that the reference lines ("- `name(...`") name, one a line.
std::string reference_names(std::string_view reference) {
  std::string names;
  std::istringstream lines{std::string(reference)};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("- `")) names += line.substr(3, line.find('(') - 3) + "\n";
  }
  return names;
}

// The body of every ```velk block.
std::vector<std::string> velk_blocks(std::string_view text) {
  const std::string_view open = "```velk\n";
  std::vector<std::string> blocks;
  for (size_t at; (at = text.find(open)) != std::string_view::npos;) {
    text.remove_prefix(at + open.size());
    const size_t end = text.find("```");
    blocks.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return blocks;
}

TEST(Readme, ReferenceNamesEveryBuiltinInListOrder) {
  std::string expected;
  for (int i = 0; i < script::kBuiltinCount; ++i) {
    expected += std::string(script::builtins::name(static_cast<script::BuiltinFunction>(i))) + "\n";
  }
  EXPECT_EQ(reference_names(section(readme(), "## Built-in functions")), expected);
}

// Each block ends with the line "// value: " and the value as velk prints it.
TEST(Readme, ExamplesRunToTheValueTheyState) {
  const std::vector<std::string> blocks = velk_blocks(readme());
  ASSERT_FALSE(blocks.empty());
  const std::string_view marker = "// value: ";
  for (const std::string& block : blocks) {
    const size_t at = block.rfind(marker);
    ASSERT_NE(at, std::string::npos) << "no stated value in:\n" << block;
    const size_t from = at + marker.size();
    const std::string stated = block.substr(from, block.find('\n', from) - from);
    auto r = velk_test::run_script(block);
    EXPECT_TRUE(r.compiled) << block;
    EXPECT_EQ(r.value, stated) << block << r.output;
  }
}

}  // namespace
