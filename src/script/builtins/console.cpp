// Built-ins for the standard streams and for text <-> value conversion:
// print, println, debug, read_line, to_string, format, parse_int,
// parse_float.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.h"
#include "base/sandbox.h"
#include "base/utf8.h"
#include "script/builtins/group_args.h"
#include "script/builtins/groups.h"
#include "script/builtins/number_text.h"

namespace script::builtins {
namespace {

using F = BuiltinFunction;

bool all_fit_string(const std::vector<VType>& args, const GlobalScriptInfo& info) {
  for (const auto& t : args) {
    if (!fits(t, string_type(), info)) return false;
  }
  return true;
}

// Reads one line of standard input (without its line end) under a lock of
// its own, so two script threads never share a line. The sandbox's input is
// at its end.
std::string read_line() {
  if constexpr (base::sandboxed()) return {};
  static std::mutex stdin_mutex;
  std::string line;
  {
    std::lock_guard lock(stdin_mutex);
    // Through stdio's stdin, which holds whatever the request's read left
    // buffered; an end or a failure keeps what was read.
    for (int c; (c = std::getc(stdin)) != EOF && c != '\n';) line += static_cast<char>(c);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!base::is_valid_utf8(line)) return "";
  return line;
}

// Fills {0}, {1}, ... step by step: step i replaces every occurrence of
// "{i}" in the text as it stood before the step.
}  // namespace

VData run_format(const Args& args) {
  std::string text = eval_string(args, 0, F::Format);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string arg = eval_string(args, i + 1, F::Format);
    const std::string placeholder = "{" + std::to_string(i) + "}";
    std::string next;
    size_t from = 0;
    for (size_t at; (at = text.find(placeholder, from)) != std::string::npos;
         from = at + placeholder.size()) {
      next.append(text, from, at - from);
      next += arg;
    }
    next.append(text, from, std::string::npos);
    text = std::move(next);
  }
  return VData::string(std::move(text));
}

VData run_debug(const Args& args) {
  VData v = eval_arg(args, 0, F::Debug);
  const GlobalScriptInfo* info = args.info().get();
  std::string line = args.static_type(0).to_string(info);
  line += " :: ";
  line += v.out().to_string(info);
  line += " :: ";
  line += v.to_string(info);
  line += '\n';
  base::write_stderr(line);
  return VData::empty_tuple();
}

bool can_take_console(BuiltinFunction f, const std::vector<VType>& args,
                      const GlobalScriptInfo& info) {
  switch (f) {
    case F::Print:
    case F::Println:
    case F::ParseInt:
    case F::ParseFloat: return args.size() == 1 && fits(args[0], string_type(), info);
    case F::Debug:
    case F::ToString: return !args.empty();
    case F::ReadLine: return args.empty();
    case F::Format: return !args.empty() && all_fit_string(args, info);
    default: base::internal_error("not a console built-in");
  }
}

VType returns_console(BuiltinFunction f, const std::vector<VType>&, const GlobalScriptInfo&) {
  switch (f) {
    case F::Print:
    case F::Println:
    case F::Debug: return VType::empty_tuple();
    case F::ReadLine:
    case F::ToString:
    case F::Format: return string_type();
    case F::ParseInt: return VType::empty_tuple() | int_type();
    case F::ParseFloat: return VType::empty_tuple() | VType(VSingleType::Float{});
    default: base::internal_error("not a console built-in");
  }
}

VData run_print(const Args& args) {
  // Standard output carries the plugin protocol, so print goes to stderr.
  base::write_stderr(eval_string(args, 0, F::Print));
  return VData::empty_tuple();
}

VData run_println(const Args& args) {
  base::write_stderr(eval_string(args, 0, F::Println) + "\n");
  return VData::empty_tuple();
}

VData run_read_line(const Args&) { return VData::string(read_line()); }

VData run_to_string(const Args& args) {
  return VData::string(eval_arg(args, 0, F::ToString).to_string(args.info().get()));
}

VData run_parse_int(const Args& args) {
  auto n = parse_int_text(eval_string(args, 0, F::ParseInt));
  return n ? VData::integer(*n) : VData::empty_tuple();
}

VData run_parse_float(const Args& args) {
  auto x = parse_float_text(eval_string(args, 0, F::ParseFloat));
  return x ? VData::floating(*x) : VData::empty_tuple();
}

}  // namespace script::builtins
