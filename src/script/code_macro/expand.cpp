#include "script/code_macro/expand.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/utf8.h"
#include "libs/path.h"
#include "parse/file.h"
#include "parse/parse/parse.h"

namespace script::code_macro {

namespace {

// True when `type` names an enum variant or a custom type anywhere: their
// numbers belong to the macro script's tables.
bool names_script_tables(const VType& type) {
  std::vector<const VSingleType*> work;
  auto push_all = [&work](const VType& t) {
    for (const VSingleType& s : t.types) work.push_back(&s);
  };
  push_all(type);
  while (!work.empty()) {
    const VSingleType* s = work.back();
    work.pop_back();
    if (s->is<VSingleType::EnumVariant>() || s->is<VSingleType::EnumVariantS>() ||
        s->is<VSingleType::CustomType>() || s->is<VSingleType::CustomTypeS>())
      return true;
    if (auto* t = s->as<VSingleType::Tuple>()) {
      for (const VType& p : t->positions) push_all(p);
    } else if (auto* l = s->as<VSingleType::List>()) {
      push_all(l->element);
    } else if (auto* f = s->as<VSingleType::Function>()) {
      for (const auto& sig : f->signatures) {
        for (const VSingleType& a : sig.args) work.push_back(&a);
        push_all(sig.out);
      }
    } else if (auto* th = s->as<VSingleType::Thread>()) {
      push_all(th->result);
    } else if (auto* r = s->as<VSingleType::Reference>()) {
      work.push_back(&*r->inner);
    }
  }
  return false;
}

// True when `value` holds what only makes sense inside the macro's script: a
// function anywhere inside its tuples and lists, or a list whose element type
// names that script's enum variants or custom types (even an empty list).
bool bound_to_its_script(const VData& value) {
  std::vector<const VData*> work{&value};
  while (!work.empty()) {
    const VData* v = work.back();
    work.pop_back();
    const std::vector<VData>* elements = nullptr;
    if (v->is<VDataEnum::Function>()) return true;
    if (auto* t = v->as<VDataEnum::Tuple>()) elements = &t->elements;
    if (auto* l = v->as<VDataEnum::List>()) {
      if (names_script_tables(l->element_type)) return true;
      elements = &l->elements;
    }
    if (elements)
      for (const VData& e : *elements) work.push_back(&e);
  }
  return false;
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

using Compiled = base::Result<RScript, MacroError>;

Compiled compile(parse::File& file, const ScriptPipeline& run_script) {
  auto outcome = run_script(file);
  if (!outcome.ok()) return MacroError{MacroError::StatementError{std::move(outcome).error()}};
  return std::move(*outcome);
}

// The script, inline in curly brackets or named by a path.
Compiled script_of(parse::File& file, const ScriptPipeline& run_script) {
  if (file.peek() == U'{') {
    file.next();
    return compile(file, run_script);
  }
  std::string path = parse::parse_string_val(file);
  auto found = libs::path::path_from_string(path, file.path);
  if (!found) return MacroError{MacroError::FileNotFound{path}};
  std::error_code ec;
  // Only a regular file: a directory cannot be read, and a device or a pipe
  // (/dev/zero, a FIFO) could keep the read going for ever.
  if (!std::filesystem::is_regular_file(*found, ec))
    return MacroError{MacroError::FileUnreadable{path}};
  std::optional<std::string> text = read_whole(*found);
  if (!text || !base::is_valid_utf8(*text)) return MacroError{MacroError::FileUnreadable{path}};
  parse::File included(std::move(*text), *found);
  // The included script goes on counting the includer's nesting, so a file
  // that includes itself ends in a parse error instead of a stack overflow.
  included.depth = file.depth;
  return compile(included, run_script);
}

}  // namespace

base::Result<Macro, MacroError> expand(parse::File& file, const ScriptPipeline& run_script) {
  file.skip_whitespaces();
  std::string word = file.collect_to_whitespace();
  if (word != "velk") return MacroError{MacroError::UnknownMacroType{std::move(word)}};
  file.skip_whitespaces();

  Compiled compiled = script_of(file, run_script);
  if (!compiled.ok()) return std::move(compiled).error();
  // Released when this returns, and with it the script's libraries.
  RScript script = std::move(*compiled);

  std::vector<std::string> args;
  for (;;) {
    file.skip_whitespaces();
    auto c = file.peek();
    if (!c) return MacroError{MacroError::EofInArguments{}};
    if (*c == U')') {
      file.next();
      break;
    }
    args.push_back(parse::parse_string_val(file));
  }

  VData value = script.run(std::move(args));
  if (!value.safe_to_share() || bound_to_its_script(value))
    return MacroError{MacroError::NotSafeToShare{}};
  return Macro{Macro::StaticVelk{std::move(value)}};
}

}  // namespace script::code_macro
