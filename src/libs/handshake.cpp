/*
 * Carries out the start-up dialogue with a library over its two pipes. It sends a greeting, reads
 * the version, name and description, then takes function registrations until a line starting with
 * 'x'. Registering a function may extend the shared enum-variant table, so the table is sent back
 * only after the last one. Failures end in a fatal stop, except that parse_signature hands its
 * error to the caller.
 */
#include "libs/handshake.h"

#include "base/fatal.h"
#include "base/utf8.h"
#include "parse/file.h"
#include "parse/parse/types.h"

namespace libs {
namespace {

using script::VSingleType;
using script::VType;

// Never returns, which is why the switch cases that end in a call to it need no break.
[[noreturn]] void broken(const std::string& what, const std::string& error) {
  base::fatal_stop("library start-up failed while " + what + ": " + error);
}

void send(PipeWriter& in, const std::string& bytes, const char* what) {
  if (auto err = in.write_all(bytes)) broken(std::string("writing ") + what, err->description);
}

// One line, its line feed included; at the end of the output whatever was
// read (possibly nothing).
std::string line(BufferedReader& out, const char* what) {
  std::string text;
  switch (out.read_line(text, kHandshakeLineLimit)) {
    case BufferedReader::LineStatus::Ok:
    // An end of output is not an error here, so callers must cope with an empty string or a line
    // without its line feed.
    case BufferedReader::LineStatus::End: return text;
    case BufferedReader::LineStatus::Error: broken(std::string("reading ") + what, out.error());
    case BufferedReader::LineStatus::TooLong:
      broken(std::string("reading ") + what,
             "the line is longer than " + std::to_string(kHandshakeLineLimit) + " bytes");
  }
  base::internal_error("unknown line status");
}

// A custom type named in a registration, if any: the start resolves only
// enum-variant names, so such a type could never be compared.
const VSingleType* find_custom(const VType& t);

// Searches depth first through the parts of a type. The result points into `s`, so it is valid
// only while that type lives unchanged; a type with no custom part gives null.
const VSingleType* find_custom(const VSingleType& s) {
  if (s.is<VSingleType::CustomType>() || s.is<VSingleType::CustomTypeS>()) return &s;
  if (auto* t = s.as<VSingleType::Tuple>()) {
    for (const VType& p : t->positions)
      if (auto* c = find_custom(p)) return c;
  } else if (auto* l = s.as<VSingleType::List>()) {
    return find_custom(l->element);
  } else if (auto* f = s.as<VSingleType::Function>()) {
    for (const auto& sig : f->signatures) {
      for (const VSingleType& a : sig.args)
        if (auto* c = find_custom(a)) return c;
      if (auto* c = find_custom(sig.out)) return c;
    }
  } else if (auto* th = s.as<VSingleType::Thread>()) {
    return find_custom(th->result);
  } else if (auto* r = s.as<VSingleType::Reference>()) {
    return find_custom(*r->inner);
  } else if (auto* e = s.as<VSingleType::EnumVariant>()) {
    return find_custom(e->inner);
  } else if (auto* es = s.as<VSingleType::EnumVariantS>()) {
    return find_custom(es->inner);
  }
  return nullptr;
}

// One custom type among the alternatives is enough, and the first one found is returned.
const VSingleType* find_custom(const VType& t) {
  for (const VSingleType& s : t.types)
    if (auto* c = find_custom(s)) return c;
  return nullptr;
}

void number_enum_variants(VType& t, script::EnumVariantTable& table) {
  for (VSingleType& s : t.types) s.enum_variants(table);
}

// Expects a line that starts with 'f', which run_handshake has checked. The function's position in
// hs.functions becomes the number that calls use.
void register_function(const std::string& line_text, Handshake& hs,
                       script::EnumVariantTable& table) {
  size_t open = line_text.find('(');
  if (open == std::string::npos)
    base::fatal_stop("function signature didn't include the ( character.");
  LibFunction fn;
  // In "fadd(" the bracket is at index 4, so three characters from index 1 give "add". The leading
  // 'f' keeps `open` at 1 or more, so the subtraction cannot wrap.
  fn.name = base::decode_utf8_lossy(std::string_view(line_text).substr(1, open - 1));
  if (auto err = parse_signature(line_text.substr(open + 1), fn)) base::fatal_stop(err->message);
  // Done before the function is stored, so hs.functions holds types that have already been through
  // the table.
  for (VType& a : fn.args) number_enum_variants(a, table);
  number_enum_variants(fn.out, table);

  // The result type is looked at first, so it is the one named when an argument has a custom type
  // too. The pointer refers into `fn`, which must not be moved before the message is built.
  const VSingleType* custom = find_custom(fn.out);
  for (const VType& a : fn.args)
    if (!custom) custom = find_custom(a);
  if (custom)
    base::fatal_stop("library \"" + hs.name + "\" registers the function \"" + fn.name +
                     "\" with the custom type " + custom->to_string() +
                     ", but a library's types cannot name custom types.");
  // Checked before the append: a call sends the number as a single byte, so a function beyond the
  // limit could not be addressed.
  if (hs.functions.size() == kMaxLibFunctions)
    base::fatal_stop("library \"" + hs.name + "\" registers more than " +
                     std::to_string(kMaxLibFunctions) +
                     " functions, but a call can only name functions 0 to " +
                     std::to_string(kMaxLibFunctions - 1) + ".");

  std::string args;
  for (const VType& a : fn.args) args += " " + a.to_string();
  // Each type was added with a space in front, so " A B" becomes "A B". Without arguments the
  // search finds nothing and the erase removes nothing.
  size_t lead = args.find_first_not_of(' ');
  args.erase(0, lead == std::string::npos ? args.size() : lead);
  base::write_stderr("Registering function \"" + fn.name + "\" with args \"" + args +
                     "\" and return type \"" + fn.out.to_string() + "\"\n");
  hs.functions.push_back(std::move(fn));
}

}  // namespace

// Arguments are appended to `fn` as they are read, so after an error it may hold some of them and
// should not be used.
std::optional<SignatureError> parse_signature(const std::string& text, LibFunction& fn) {
  parse::File file(base::decode_utf8_lossy(text), std::filesystem::path());
  file.skip_whitespaces();
  // An empty argument list is handled apart, since the loop below expects at least one type.
  if (file.peek() == U')') {
    file.next();
  } else {
    for (;;) {
      uint64_t before = file.pos.index;
      auto read = parse::parse_type_adv(file, true);
      if (!read.ok()) return SignatureError{read.error().to_string(nullptr)};
      auto& type = *read;
      fn.args.push_back(std::move(type.type));
      // `closed` says that the bracket ending the arguments has been passed, so the result type is
      // read from here on.
      if (type.closed) break;
      if (file.pos.index == before)  // no progress: never loop for ever
        return SignatureError{"the argument types of a library function could not be read."};
    }
  }
  auto read = parse::parse_type_adv(file, false);
  if (!read.ok()) return SignatureError{read.error().to_string(nullptr)};
  fn.out = std::move(read->type);
  return std::nullopt;
}

Handshake run_handshake(PipeWriter& in, BufferedReader& out,
                        script::EnumVariantTable& enum_variants) {
  Handshake hs;
  send(in, "i\n", "the greeting");

  std::string version;
  // The version is two raw bytes rather than text, so it is read by count and not as a line.
  switch (out.read_exact(2, version)) {
    case ReadStatus::Ok: break;
    case ReadStatus::End: broken("reading the version", "the output ended");
    case ReadStatus::Error: broken("reading the version", out.error());
  }
  hs.name = std::string(base::trim_white_space(base::decode_utf8_lossy(line(out, "the name"))));
  // Going through uint8_t keeps large bytes positive: 1 and 200 print as "v1.200", where a signed
  // char would show -56.
  base::write_stderr("- <<< ADDING LIB: " + hs.name + " v" +
                     std::to_string(static_cast<uint8_t>(version[0])) + "." +
                     std::to_string(static_cast<uint8_t>(version[1])) + " >>> -\n");

  uint8_t description_lines = 0;
  // An end of output is let through here. The registration loop then receives an empty line and
  // stops the start.
  if (out.read_byte(description_lines) == ReadStatus::Error)
    broken("reading the description's line count", out.error());
  for (unsigned k = 0; k < description_lines; ++k) {
    std::string text = line(out, "the description");
    // The line feed is dropped because the message adds its own; a last line cut off by the end of
    // output has none.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    base::write_stderr("| " + base::decode_utf8_lossy(text) + "\n");
  }

  for (;;) {
    std::string text = line(out, "a function registration");
    if (text.starts_with('x')) break;
    // This also catches the empty string that an ended output yields, which would otherwise keep
    // the loop running for ever.
    if (!text.starts_with('f')) base::fatal_stop("not yet implemented");
    register_function(text, hs, enum_variants);
  }

  // The 'I' stands directly before the first entry, with no line feed between. A table holding
  // only A with number 3 gives "Iset_enum_id A 3", then "init_finished", each ended by a line
  // feed.
  std::string init = "I";
  for (const auto& [name, number] : enum_variants)
    init += "set_enum_id " + name + " " + std::to_string(number) + "\n";
  init += "init_finished\n";
  send(in, init, "the enum-variant table");
  return hs;
}

}  // namespace libs
