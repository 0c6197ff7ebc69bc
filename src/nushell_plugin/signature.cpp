/*
 * Builds command signatures by chained calls and renders them as the plain-text help. Each chained
 * call appends to one of the signature's lists and returns the same object, so declaration order
 * is the order in the help and in the signature answer sent to Nushell. The help is built in one
 * string, command by command, from those same lists.
 */
#include "nushell_plugin/signature.h"

#include <utility>

namespace nushell_plugin {

Signature Signature::build(std::string name) {
  Signature sig;
  sig.name = std::move(name);
  sig.named.push_back({"help", 'h', "Display the help message for this command"});
  return sig;
}

Signature& Signature::required(std::string name, SyntaxShape shape, std::string desc) {
  // The fields are filled by position: the description comes before the shape, the reverse of the
  // parameter order.
  required_positional.push_back({std::move(name), std::move(desc), shape});
  return *this;
}

Signature& Signature::optional(std::string name, SyntaxShape shape, std::string desc) {
  optional_positional.push_back({std::move(name), std::move(desc), shape});
  return *this;
}

Signature& Signature::switch_flag(std::string long_name, std::string desc,
                                  std::optional<char> short_name) {
  named.push_back({std::move(long_name), short_name, std::move(desc)});
  return *this;
}

namespace {

const char* shape_name(SyntaxShape shape) {
  // Any shape other than String shows as a list, so a new shape needs its own case here and in
  // write_signature.
  return shape == SyntaxShape::String ? "string" : "list<string>";
}

void flag_line(std::string& out, const Flag& flag) {
  out += "  ";
  // With 'h' and "help" the line reads "  -h, --help - ..."; without a short name it starts at
  // "--help".
  if (flag.short_name) {
    out += "\x1b[36m-";
    out += *flag.short_name;
    out += "\x1b[39m,\x1b[0m ";
  }
  out += "\x1b[36m--" + flag.long_name + "\x1b[0m - " + flag.desc + "\n";
}

void positional_line(std::string& out, const char* prefix, const PositionalArg& arg) {
  out += std::string("  ") + prefix + arg.name + " <" + shape_name(arg.shape) + ">: " + arg.desc +
         "\n";
}

}  // namespace

std::string help_text(const std::vector<Signature>& signatures) {
  std::string out = "Nushell Plugin\nEncoder: msgpack\n";
  for (const auto& sig : signatures) {
    // An empty usage still prints its heading and a bare ">", while an empty extra usage drops its
    // whole section.
    out += "\nCommand: " + sig.name + "\nUsage:\n > " + sig.usage + "\n";
    if (!sig.extra_usage.empty()) out += "\nExtra usage:\n > " + sig.extra_usage + "\n";
    out += "\n\x1b[32mFlags\x1b[0m:\n";
    for (const auto& flag : sig.named) flag_line(out, flag);
    out += "\nParameters:\n";
    for (const auto& arg : sig.required_positional) positional_line(out, "", arg);
    for (const auto& arg : sig.optional_positional) positional_line(out, "(optional) ", arg);
    out += "======================\n";
  }
  return out + "\n";
}

}  // namespace nushell_plugin
