// Command signatures as the plugin interface declares them to Nushell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nushell_plugin {

// The argument shapes velk-nu uses.
enum class SyntaxShape { String, ListOfString };

struct PositionalArg {
  std::string name;
  std::string desc;
  SyntaxShape shape;
};

// A switch: a named flag that takes no value.
struct Flag {
  std::string long_name;
  std::optional<char> short_name;
  std::string desc;
};

// One command. Properties not modelled here (search terms, rest positional,
// input and output types, category, ...) keep the interface's defaults.
struct Signature {
  std::string name;
  std::string usage;
  std::string extra_usage;
  std::vector<PositionalArg> required_positional;
  std::vector<PositionalArg> optional_positional;
  std::vector<Flag> named;

  // An empty signature with the interface's standard help switch.
  static Signature build(std::string name);
  Signature& required(std::string name, SyntaxShape shape, std::string desc);
  Signature& optional(std::string name, SyntaxShape shape, std::string desc);
  Signature& switch_flag(std::string long_name, std::string desc, std::optional<char> short_name);
};

// The help text the serving routine prints for "--help" or "-h".
std::string help_text(const std::vector<Signature>& signatures);

}  // namespace nushell_plugin
