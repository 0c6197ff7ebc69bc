// The type syntax: "/"-separated alternatives, references, tuples and lists,
// named types, thread(...), fn((args result) ...) and enum-variant types.
#include "parse/parse/types.h"

#include <utf8proc.h>

#include <string>

#include "base/fatal.h"

namespace parse {

using script::VSingleType;
using script::VType;

namespace {

// An unsigned sum that wraps is smaller than either operand. Sticking at the maximum keeps an
// overflowing count above the limit it is compared with, where a wrapped one could pass.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }
uint64_t saturating_mul(uint64_t a, uint64_t b) {
  // Divides instead of multiplying, so the test itself cannot overflow; the zero check guards the
  // division.
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

uint64_t type_nodes(const VType& t);

// Counts the type itself plus all types inside it: "[int string]" is 3.
uint64_t type_nodes(const VSingleType& t) {
  uint64_t n = 1;
  if (auto* x = t.as<VSingleType::Tuple>()) {
    for (const auto& p : x->positions) n = saturating_add(n, type_nodes(p));
  } else if (auto* x = t.as<VSingleType::List>()) {
    n = saturating_add(n, type_nodes(x->element));
  } else if (auto* x = t.as<VSingleType::Function>()) {
    for (const auto& s : x->signatures) {
      for (const auto& a : s.args) n = saturating_add(n, type_nodes(a));
      n = saturating_add(n, type_nodes(s.out));
    }
  } else if (auto* x = t.as<VSingleType::Thread>()) {
    n = saturating_add(n, type_nodes(x->result));
  } else if (auto* x = t.as<VSingleType::Reference>()) {
    n = saturating_add(n, type_nodes(*x->inner));
  } else if (auto* x = t.as<VSingleType::EnumVariantS>()) {
    n = saturating_add(n, type_nodes(x->inner));
  } else if (auto* x = t.as<VSingleType::EnumVariant>()) {
    n = saturating_add(n, type_nodes(x->inner));
  }
  return n;
}

// Alternatives add up without a node for the set itself, so "int/string" is 2.
uint64_t type_nodes(const VType& t) {
  uint64_t n = 0;
  for (const auto& s : t.types) n = saturating_add(n, type_nodes(s));
  return n;
}

// An upper bound of the nodes that expanding one group makes.
uint64_t group_nodes(const std::vector<VType>& args, const VType& out) {
  // Each combination of alternatives makes a signature, so the number of signatures is the product
  // of the alternatives, and each is taken at the size of its widest ones. For "(int/string [int]
  // bool)" that is 2 signatures of at most 1 + 1 + 2 = 4 nodes, so 8.
  uint64_t count = 1;
  uint64_t per_signature = type_nodes(out);
  for (const auto& a : args) {
    count = saturating_mul(count, a.types.size());
    uint64_t widest = 0;
    for (const auto& s : a.types) widest = std::max(widest, type_nodes(s));
    per_signature = saturating_add(per_signature, widest);
  }
  return saturating_mul(count, per_signature);
}

VSingleType named_type(const std::u32string& name) {
  std::string lower;
  for (char32_t c : name) {
    // Lowered one code point at a time, so type names ignore case: "Int" and "INT" are both int.
    append_utf8(lower, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
  }
  if (lower == "bool") return VSingleType::Bool{};
  if (lower == "int") return VSingleType::Int{};
  if (lower == "float") return VSingleType::Float{};
  if (lower == "string") return VSingleType::String{};
  // An unknown name is no error here; it is kept in lower case as a custom type.
  return VSingleType::CustomTypeS{std::move(lower)};
}

// Keeps the case, unlike named_type; used for the names of enum variants.
std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// After "[": a tuple or a list.
Result<SingleTypeRead, ParseError> tuple_or_list(File& file, bool in_args, FilePosition start) {
  std::vector<VType> types;
  bool list = false;
  while (true) {
    file.skip_whitespaces();
    // Has to come before the element is read, or "...]" would be read as a type name.
    if (file.rest_starts_with("...]")) {
      for (int i = 0; i < 4; ++i) file.next();
      list = true;
      break;
    }
    if (file.peek() == U']') {
      file.next();
      break;
    }
    auto element = parse_type_adv(file, false);
    if (!element.ok()) return std::move(element).error();
    types.push_back(std::move(element->type));  // its closed flag is dropped
  }
  SingleTypeRead result;
  if (list) {
    if (types.empty()) {
      // "[...]" names no element type.
      return ParseError::make(ParseErrors::InvalidType{"[...]"}, start, file.last_pos);
    }
    result.type = VSingleType::List{std::move(types.back())};
  } else {
    result.type = VSingleType::Tuple{std::move(types)};
  }
  // Within an argument list a ")" right after the "]" closes the list around this type. It is read
  // here and reported through `closed`, as the name reader does for "int)".
  if (in_args) {
    file.skip_whitespaces();
    if (file.peek() == U')') {
      file.next();
      result.closed = true;
    }
  }
  return result;
}

// After "fn(": the signature groups up to ")".
Result<SingleTypeRead, ParseError> function_type(File& file, bool in_args, FilePosition start) {
  VSingleType::Function function;
  while (true) {
    file.skip_whitespaces();
    auto c = file.next();
    if (!c) return ParseError::make(ParseErrors::EofInType{}, start, file.pos);
    if (*c == U')') break;
    // Any other character has been read by now and is treated as the closing bracket, with a
    // warning only.
    if (*c != U'(') {
      std::string text = "Found char '";
      append_utf8(text, *c);
      text +=
          "' in fn type when ')' or '(' was expected (will be treated as ')'). format is "
          "fn((input11 input12 output1) (input21 input22 output2))\n";
      base::write_stderr(text);
      break;
    }
    // One group is one "(args result)": the last type is the result. In "(int string bool)" the
    // arguments are int and string and the result is bool. At least one type is pushed before the
    // loop can end, so back() is valid.
    std::vector<VType> group;
    while (true) {
      auto t = parse_type_adv(file, true);
      if (!t.ok()) return std::move(t).error();
      auto& read = *t;
      group.push_back(std::move(read.type));
      if (read.closed) break;
    }
    VType out = std::move(group.back());
    group.pop_back();
    // Tested before the expansion, because the combinations multiply and would already be in
    // memory if they were counted afterwards.
    if (group_nodes(group, out) > kMaxSignatureNodes) {
      return ParseError::make(ParseErrors::FunctionTypeTooLarge{}, start, file.last_pos);
    }
    // "(int/string bool)" adds two signatures, int to bool and string to bool, each with its own
    // copy of the result.
    for (auto& args : get_all_single_types(group)) {
      function.signatures.push_back(VSingleType::Signature{std::move(args), out});
    }
    // The test above covers a single group; this one bounds the signatures gathered over all
    // groups.
    if (function.signatures.size() > kMaxSignatureNodes) {
      return ParseError::make(ParseErrors::FunctionTypeTooLarge{}, start, file.last_pos);
    }
  }
  SingleTypeRead result{std::move(function), false};
  // The type's own ")" is already read, so this one belongs to the enclosing list.
  if (in_args && file.peek() == U')') {
    file.next();
    result.closed = true;
  }
  return result;
}

// After a name and "(": thread(...), fn(...) or an enum-variant type.
Result<SingleTypeRead, ParseError> bracketed(File& file, const std::u32string& name,
                                             FilePosition start) {
  // Read as an argument, so `closed` tells whether the ")" of this very bracket was found.
  auto inner = parse_type_adv(file, true);
  if (!inner.ok()) return std::move(inner).error();
  auto& read = *inner;
  if (name == U"thread") {
    if (!read.closed) {
      base::write_stderr(
          "Warn: Parsed type thread(inner_type), but might have missed the closing bracket!\n");
    }
    // `closed` is false because the bracket just read was this type's own; one that closes the
    // enclosing list is still unread and is left to parse_type_adv.
    return SingleTypeRead{VSingleType::Thread{std::move(read.type)}, false};
  }
  if (!read.closed) {
    // The inner type is followed by something other than ")": the bracket
    // is missing, so this is no type (value texts such as 'f(a b)' end here).
    FilePosition end = file.pos;
    // The end is one past the stopping character, so for "f(a b)" the error shows "f(a b".
    auto text = std::string(file.slice(start.index, end.index + 1));
    return ParseError::make(ParseErrors::InvalidType{std::move(text)}, start, end);
  }
  return SingleTypeRead{VSingleType::EnumVariantS{utf8(name), std::move(read.type)}, false};
}

}  // namespace

Result<TypeRead, ParseError> parse_type_adv(File& file, bool in_args) {
  TypeRead result;
  while (true) {
    auto single = parse_single_type_adv(file, in_args);
    if (!single.ok()) return std::move(single).error();
    auto& read = *single;
    result.type.types.push_back(std::move(read.type));
    // The ")" of the enclosing list is behind us, so what follows, even a "/", is not part of this
    // type.
    if (read.closed) {
      result.closed = true;
      return result;
    }
    file.skip_whitespaces();
    auto c = file.peek();
    if (c == U'/') {
      file.next();
      continue;
    }
    // Catches a bracket that the single type did not read, as in "int )", where the space ended
    // the name.
    if (c == U')') {
      file.next();
      result.closed = true;
    }
    return result;
  }
}

Result<SingleTypeRead, ParseError> parse_single_type_adv(File& file, bool in_args) {
  // Taken for each single type, so runs such as "[[[" or "&&&" are bounded, on the same depth
  // counter that statements use.
  SourceNestingGuard guard(file);
  if (auto e = guard.check()) return std::move(*e);
  file.skip_whitespaces();
  FilePosition start = file.pos;
  auto first = file.next();
  if (!first) return ParseError::make(ParseErrors::EofInsteadOfType{}, start, file.pos);
  if (*first == U'&') {
    // Reads one single type and not the alternatives, so "&" binds tighter than "/": "&int/string"
    // is a reference to int, or a string.
    auto inner = parse_single_type_adv(file, in_args);
    if (!inner.ok()) return std::move(inner).error();
    auto& read = *inner;
    return SingleTypeRead{VSingleType::reference_to(std::move(read.type)), read.closed};
  }
  if (*first == U'[') return tuple_or_list(file, in_args, start);

  std::u32string name(1, *first);
  bool closed = false;
  while (true) {
    auto c = file.peek();
    if (!c) {
      file.next();
      return ParseError::make(ParseErrors::EofInType{}, start, file.pos);
    }
    // Left unread: parse_type_adv needs the "/" and tuple_or_list the "]".
    if (is_white_space(*c) || *c == U'/' || *c == U']') break;
    file.next();
    if (*c == U')' && in_args) {
      closed = true;
      break;
    }
    if (*c == U'(') {
      if (name == U"fn") return function_type(file, in_args, start);
      return bracketed(file, name, start);
    }
    name.push_back(*c);
  }
  return SingleTypeRead{named_type(name), closed};
}

std::vector<std::vector<VSingleType>> get_all_single_types(const std::vector<VType>& args) {
  // Starts with one empty combination, so no arguments give one signature without arguments rather
  // than none. Each argument then extends every prefix by each alternative, the last argument
  // varying fastest: int/string with bool/float gives int bool, int float, string bool, string
  // float.
  std::vector<std::vector<VSingleType>> out{{}};
  for (const auto& arg : args) {
    std::vector<std::vector<VSingleType>> next;
    next.reserve(out.size() * arg.types.size());
    for (const auto& prefix : out) {
      for (const auto& alt : arg.types) {
        auto combination = prefix;
        combination.push_back(alt);
        next.push_back(std::move(combination));
      }
    }
    out = std::move(next);
  }
  return out;
}

}  // namespace parse
