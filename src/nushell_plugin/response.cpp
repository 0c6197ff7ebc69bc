#include "nushell_plugin/response.h"

#include <msgpack.hpp>

#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

#include "nushell_plugin/answer_depth.h"

namespace nushell_plugin {
namespace {

// Collects the packed bytes in a string.
struct Out {
  std::string bytes;
  void write(const char* data, size_t size) { bytes.append(data, size); }
};

// Packs the pieces of an answer and counts their nesting as it goes.
class Writer {
 public:
  Writer() : pk_(out_) {}

  void str(std::string_view s) {
    pk_.pack_str(static_cast<uint32_t>(s.size()));
    pk_.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
    depth_.scalar();
  }
  void array(size_t n) {
    pk_.pack_array(static_cast<uint32_t>(n));
    depth_.array(n);
  }
  void nil() {
    pk_.pack_nil();
    depth_.scalar();
  }
  void boolean(bool b) {
    b ? pk_.pack_true() : pk_.pack_false();
    depth_.scalar();
  }
  void integer(int64_t i) {
    pk_.pack_int64(i);
    depth_.scalar();
  }
  // Always a float 64: msgpack-cxx's pack_double writes a whole-numbered
  // double as an integer, which Nushell refuses where a float must stand.
  void floating(double d) {
    uint64_t bits = std::bit_cast<uint64_t>(d);
    char bytes[9] = {'\xcb'};
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    out_.write(bytes, sizeof bytes);
    depth_.scalar();
  }
  // A newtype, struct or tuple variant: { "name": <payload that follows> }.
  void variant(std::string_view name) {
    pk_.pack_map(1);
    depth_.variant();
    str(name);
  }
  void span(const Span& s) {
    array(2);
    integer(s.start);
    integer(s.end);
  }
  void opt_span(const std::optional<Span>& s) { s ? span(*s) : nil(); }

  void shell_error(const ShellError& error);
  // False when the value nests deeper than Nushell reads; it is then
  // written only in part.
  bool value(const NuValue& root);
  void signature(const Signature& sig);

  std::string take() { return std::move(out_.bytes); }

 private:
  Out out_;
  msgpack::packer<Out> pk_;
  AnswerDepth depth_;
};

void Writer::shell_error(const ShellError& error) {
  struct Visitor {
    Writer& w;
    void operator()(const ShellError::FileNotFound& e) {
      w.variant("FileNotFound");
      w.span(e.span);
    }
    void operator()(const ShellError::IncorrectValue& e) {
      w.variant("IncorrectValue");
      w.array(2);
      w.str(e.msg);
      w.span(e.span);
    }
    void operator()(const ShellError::CantConvert& e) {
      w.variant("CantConvert");
      w.array(4);
      w.str(e.to_type);
      w.str(e.from_type);
      w.span(e.span);
      w.nil();  // help
    }
    void operator()(const ShellError::AccessEmptyContent& e) {
      w.variant("AccessEmptyContent");
      w.span(e.span);
    }
    void operator()(const ShellError::AccessBeyondEnd& e) {
      w.variant("AccessBeyondEnd");
      w.array(2);
      w.integer(e.max_idx);
      w.span(e.span);
    }
    void operator()(const ShellError::GenericError& e) {
      w.variant("GenericError");
      w.array(5);
      w.str(e.label);
      w.str(e.msg);
      w.opt_span(e.span);
      w.nil();     // help
      w.array(0);  // inner errors
    }
    void operator()(const ShellError::Other& e) { w.str(e.kind); }
  };
  std::visit(Visitor{*this}, error.v);
}

// Walks a value of any depth with an explicit stack: each list or record
// leaves its span to be written after its elements. Stops at the first
// level too deep for Nushell.
bool Writer::value(const NuValue& root) {
  struct Item {
    const NuValue* value;
    bool span_only;  // the closing span of a list or record
  };
  std::vector<Item> stack{{&root, false}};
  while (!stack.empty()) {
    if (depth_.too_deep()) return false;
    Item item = stack.back();
    stack.pop_back();
    const NuValue& v = *item.value;
    if (item.span_only) {
      span(v.span);
      continue;
    }
    const std::vector<NuValue>* children = nullptr;
    if (const auto* b = v.as<NuValue::Bool>()) {
      variant("Bool"); array(2); boolean(b->val); span(v.span);
    } else if (const auto* i = v.as<NuValue::Int>()) {
      variant("Int"); array(2); integer(i->val); span(v.span);
    } else if (const auto* f = v.as<NuValue::Float>()) {
      variant("Float"); array(2); floating(f->val); span(v.span);
    } else if (const auto* s = v.as<NuValue::String>()) {
      variant("String"); array(2); str(s->val); span(v.span);
    } else if (v.as<NuValue::Nothing>()) {
      variant("Nothing"); array(1); span(v.span);
    } else if (const auto* e = v.as<NuValue::Error>()) {
      variant("Error"); array(1); shell_error(e->error);
    } else if (const auto* l = v.as<NuValue::List>()) {
      variant("List"); array(2); array(l->vals.size());
      children = &l->vals;
    } else if (const auto* r = v.as<NuValue::Record>()) {
      variant("Record"); array(3); array(r->cols.size());
      for (const auto& col : r->cols) str(col);
      array(r->vals.size());
      children = &r->vals;
    } else if (const auto* p = v.as<NuValue::CellPath>()) {
      // Never made by the front end; written as its text.
      variant("String"); array(2); str(p->text); span(v.span);
    } else {
      variant("Nothing"); array(1); span(v.span);
    }
    if (children != nullptr) {
      stack.push_back({&v, true});
      for (auto it = children->rbegin(); it != children->rend(); ++it) stack.push_back({&*it, false});
    }
  }
  return !depth_.too_deep();
}

void Writer::signature(const Signature& sig) {
  auto shape = [this](SyntaxShape s) {
    if (s == SyntaxShape::String) return str("String");
    variant("List");
    str("String");
  };
  auto positionals = [&](const std::vector<PositionalArg>& args) {
    array(args.size());
    for (const auto& arg : args) {
      array(5);
      str(arg.name);
      str(arg.desc);
      shape(arg.shape);
      nil();  // var_id
      nil();  // default_value
    }
  };
  array(2);   // [sig, examples]
  array(17);  // the fields of Signature, in order
  str(sig.name);
  str(sig.usage);
  str(sig.extra_usage);
  array(0);  // search_terms
  positionals(sig.required_positional);
  positionals(sig.optional_positional);
  nil();             // rest_positional
  boolean(false);    // vectorizes_over_list
  array(sig.named.size());
  for (const auto& flag : sig.named) {
    array(7);
    str(flag.long_name);
    flag.short_name ? str(std::string_view(&*flag.short_name, 1)) : nil();
    nil();           // arg: a switch takes none
    boolean(false);  // required
    str(flag.desc);
    nil();  // var_id
    nil();  // default_value
  }
  str("Any");  // input_type
  str("Any");  // output_type
  array(0);    // input_output_types
  for (int i = 0; i < 4; ++i) boolean(false);  // allow_variants_without_examples .. allows_unknown_args
  str("Default");  // category
  array(0);        // examples
}

NuValue too_deep_error() {
  return NuValue::Error{{ShellError::IncorrectValue{
      "The result is nested too deeply for Nushell to read: Nushell decodes at most " +
          std::to_string(kMaxAnswerDepth) +
          " levels of nesting, and each nested list or record takes two.",
      kNoSpan}}};
}

}  // namespace

std::string encode_value_response(const NuValue& value) {
  Writer w;
  w.variant("Value");
  if (w.value(value)) return w.take();
  // Nushell would stop reading at the level it cannot decode and wait for
  // this process to end, while this process waits to write the rest.
  return encode_value_response(too_deep_error());
}

std::string encode_error_response(const LabeledError& error) {
  Writer w;
  w.variant("Error");
  w.array(3);
  w.str(error.label);
  w.str(error.msg);
  w.opt_span(error.span);
  return w.take();
}

std::string encode_signature_response(const std::vector<Signature>& signatures) {
  Writer w;
  w.variant("Signature");
  w.array(signatures.size());
  for (const auto& sig : signatures) w.signature(sig);
  return w.take();
}

}  // namespace nushell_plugin
