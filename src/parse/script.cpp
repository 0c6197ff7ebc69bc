#include "parse/script.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "base/utf8.h"
#include "libs/path.h"
#include "script/code_macro/expand.h"

namespace parse {

void CannotFindPathForLibrary::fmt(std::string& out) const {
  out += "Couldn't find a path for the library with the path '";
  out += path;
  out += "'. Maybe set the VELK_LIB_DIR env variable?";
}

void UnableToLoadLibrary::fmt(std::string& out) const {
  out += "Unable to load library ";
  out += name;
  out += ": ";
  out += error.to_string();
}

namespace {

// file and info may be null, which is how a bare ScriptError is printed. The last branch takes
// whatever the others didn't match, so a new alternative in the variant needs its own branch or
// std::get throws.
void fmt_error(const ScriptError& e, std::string& out, const File* file,
               const script::GlobalScriptInfo* info) {
  if (auto* p = std::get_if<CannotFindPathForLibrary>(&e.v)) {
    p->fmt(out);
  } else if (auto* pe = std::get_if<ParseError>(&e.v)) {
    out += "failed while parsing: ";
    pe->fmt_custom(out, file);
  } else if (auto* u = std::get_if<UnableToLoadLibrary>(&e.v)) {
    u->fmt(out);
  } else {
    out += "failed to compile: ";
    std::get<script::ToRunnableError>(e.v).fmtgs(out, info);
  }
}

std::pair<ScriptError, script::GSInfo> failure(ScriptError e, script::GlobalScriptInfo info) {
  return {std::move(e), std::make_shared<const script::GlobalScriptInfo>(std::move(info))};
}

// Reads one header line if the next line is one; the path is the rest of the
// line after "lib ", untrimmed. Leaves the position unchanged otherwise.
std::optional<std::string> header_line(File& file) {
  // Both positions are saved because the line is read in full before it can be judged. If it isn't
  // a header, it is the start of the body and must be read again from its first character.
  FilePosition start = file.pos;
  FilePosition start_last = file.last_pos;
  std::string line;
  while (auto c = file.next()) {
    if (*c == U'\n') break;
    append_utf8(line, *c);
  }
  // The trailing space is part of the match, so a line starting with "library" is left to the
  // body. A header on the last line counts even without a newline.
  if (line.starts_with("lib ")) return line.substr(4);
  file.pos = start;
  file.last_pos = start_last;
  return std::nullopt;
}

script::VType list_of_strings() {
  return script::VType(script::VSingleType::List{script::VType(script::VSingleType::String{})});
}

}  // namespace

void ScriptError::fmt(std::string& out) const { fmt_error(*this, out, nullptr, nullptr); }

std::string ScriptError::to_string() const {
  std::string out;
  fmt(out);
  return out;
}

void ScriptErrorWithFileAndInfo::fmt(std::string& out) const {
  fmt_error(error, out, &file, &info);
}

std::string ScriptErrorWithFileAndInfo::to_string() const {
  std::string out;
  fmt(out);
  return out;
}

const script::MacroExpander& macro_expander() {
  static const script::MacroExpander expander{[](File& file) {
    return script::code_macro::expand(file,
                                      [](File& text) -> base::Result<script::RScript, std::string> {
                                        auto outcome = parse(text);
                                        if (!outcome.ok()) return outcome.error().first.to_string();
                                        return std::move(*outcome);
                                      });
  }};
  return expander;
}

ParseOutcome parse(File& file) {
  script::GlobalScriptInfo info;
  file.macros = &macro_expander();

  // Header lines: each names a library, looked up at once; nothing starts yet.
  std::vector<libs::LibCommand> pending;
  for (;;) {
    file.skip_whitespaces();
    if (!file.peek()) break;
    std::optional<std::string> path = header_line(file);
    if (!path) break;
    auto found = libs::path::path_from_string(*path, file.path);
    if (!found) return failure(ScriptError{CannotFindPathForLibrary{*path}}, std::move(info));
    libs::LibCommand command{*found, std::nullopt};
    if (found->has_parent_path()) command.working_dir = found->parent_path();
    pending.push_back(std::move(command));
  }

  auto body = parse_block_advanced(
      file, {.single_statement = false, .close_on_curly = true, .close_on_eof = true});
  if (!body.ok()) return failure(ScriptError{std::move(body).error()}, std::move(info));

  script::SFunction main;
  main.inputs.emplace_back("args", list_of_strings());
  main.block = std::move(*body);

  std::vector<std::unique_ptr<libs::Lib>> started;
  for (libs::LibCommand& command : pending) {
    std::string name = base::decode_utf8_lossy(command.program.string());
    auto launched = libs::Lib::launch(std::move(command), info.enum_variants);
    if (!launched.ok()) {
      started.clear();  // released before the error is returned
      info.lib_fns.clear();
      return failure(ScriptError{UnableToLoadLibrary{std::move(name), launched.error()}},
                     std::move(info));
    }
    auto& lib = *launched;
    const uint64_t index = started.size();
    for (uint64_t k = 0; k < lib->functions().size(); ++k)
      info.lib_fns[lib->functions()[k].name] = {index, k};
    started.push_back(std::move(lib));
  }
  info.libs = std::move(started);

  auto compiled = script::to_runnable::to_runnable(std::move(main), std::move(info));
  if (!compiled.ok()) {
    auto& [error, tables] = compiled.error();
    return std::pair<ScriptError, script::GSInfo>{ScriptError{std::move(error)}, std::move(tables)};
  }
  return std::move(*compiled);
}

}  // namespace parse
