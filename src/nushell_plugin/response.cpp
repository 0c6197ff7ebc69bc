#include "nushell_plugin/response.h"

#include <string_view>

#include "nushell_plugin/answer_writer.h"

namespace nushell_plugin {
namespace {

void write_shell_error(AnswerWriter& w, const ShellError& error) {
  struct Visitor {
    AnswerWriter& w;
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
  std::visit(Visitor{w}, error.v);
}

// Walks a value of any depth with an explicit stack: each list or record
// leaves its span to be written after its elements. Stops at the first
// piece Nushell could not read.
void write_value(AnswerWriter& w, const NuValue& root) {
  struct Item {
    const NuValue* value;
    bool span_only;  // the closing span of a list or record
  };
  std::vector<Item> stack{{&root, false}};
  while (!stack.empty() && w.ok()) {
    Item item = stack.back();
    stack.pop_back();
    const NuValue& v = *item.value;
    if (item.span_only) {
      w.end_container(v.span);
      continue;
    }
    const std::vector<NuValue>* children = nullptr;
    if (const auto* b = v.as<NuValue::Bool>()) {
      w.bool_value(b->val, v.span);
    } else if (const auto* i = v.as<NuValue::Int>()) {
      w.int_value(i->val, v.span);
    } else if (const auto* f = v.as<NuValue::Float>()) {
      w.float_value(f->val, v.span);
    } else if (const auto* s = v.as<NuValue::String>()) {
      w.string_value(s->val, v.span);
    } else if (const auto* e = v.as<NuValue::Error>()) {
      w.variant("Error");
      w.array(1);
      write_shell_error(w, e->error);
    } else if (const auto* l = v.as<NuValue::List>()) {
      w.list_begin(l->vals.size());
      children = &l->vals;
    } else if (const auto* r = v.as<NuValue::Record>()) {
      w.record_begin(r->cols, r->vals.size());
      children = &r->vals;
    } else if (const auto* p = v.as<NuValue::CellPath>()) {
      // Never made by the front end; written as its text.
      w.string_value(p->text, v.span);
    } else {  // nothing, and the kinds known only by name
      w.nothing_value(v.span);
    }
    if (children != nullptr) {
      stack.push_back({&v, true});
      for (auto it = children->rbegin(); it != children->rend(); ++it) stack.push_back({&*it, false});
    }
  }
}

void write_signature(AnswerWriter& w, const Signature& sig) {
  auto shape = [&w](SyntaxShape s) {
    if (s == SyntaxShape::String) return w.str("String");
    w.variant("List");
    w.str("String");
  };
  auto positionals = [&](const std::vector<PositionalArg>& args) {
    w.array(args.size());
    for (const auto& arg : args) {
      w.array(5);
      w.str(arg.name);
      w.str(arg.desc);
      shape(arg.shape);
      w.nil();  // var_id
      w.nil();  // default_value
    }
  };
  w.array(2);   // [sig, examples]
  w.array(17);  // the fields of Signature, in order
  w.str(sig.name);
  w.str(sig.usage);
  w.str(sig.extra_usage);
  w.array(0);  // search_terms
  positionals(sig.required_positional);
  positionals(sig.optional_positional);
  w.nil();           // rest_positional
  w.boolean(false);  // vectorizes_over_list
  w.array(sig.named.size());
  for (const auto& flag : sig.named) {
    w.array(7);
    w.str(flag.long_name);
    flag.short_name ? w.str(std::string_view(&*flag.short_name, 1)) : w.nil();
    w.nil();           // arg: a switch takes none
    w.boolean(false);  // required
    w.str(flag.desc);
    w.nil();  // var_id
    w.nil();  // default_value
  }
  w.str("Any");  // input_type
  w.str("Any");  // output_type
  w.array(0);    // input_output_types
  for (int i = 0; i < 4; ++i) w.boolean(false);  // allow_variants_without_examples .. allows_unknown_args
  w.str("Default");  // category
  w.array(0);        // examples
}

// What Nushell is told instead of an answer it could not read: Nushell
// would stop reading at the piece it cannot decode and wait for this
// process to end, while this process waits to write the rest.
NuValue unreadable_answer_error(AnswerWriter::Problem problem) {
  std::string msg =
      problem == AnswerWriter::Problem::TooDeep
          ? "The result is nested too deeply for Nushell to read: Nushell decodes at most " +
                std::to_string(kMaxAnswerDepth) +
                " levels of nesting, and each nested list or record takes two."
          : "The result holds a text or list too long for Nushell to read: MessagePack holds at "
            "most " +
                std::to_string(kMaxMsgpackLength) + " bytes in a text and " +
                std::to_string(kMaxMsgpackLength) + " elements in a list.";
  return NuValue::Error{{ShellError::IncorrectValue{std::move(msg), kNoSpan}}};
}

}  // namespace

AnswerBytes finish_response(AnswerWriter& w) {
  if (!w.ok()) return AnswerBytes(encode_value_response(unreadable_answer_error(w.problem())));
  return w.take();
}

AnswerWriter begin_value_response() {
  AnswerWriter w;
  w.variant("Value");
  return w;
}

std::string encode_value_response(const NuValue& value) {
  AnswerWriter w = begin_value_response();
  write_value(w, value);
  return finish_response(w).str();
}

std::string encode_error_response(const LabeledError& error) {
  AnswerWriter w;
  w.variant("Error");
  w.array(3);
  w.str(error.label);
  w.str(error.msg);
  w.opt_span(error.span);
  return finish_response(w).str();
}

std::string encode_signature_response(const std::vector<Signature>& signatures) {
  AnswerWriter w;
  w.variant("Signature");
  w.array(signatures.size());
  for (const auto& sig : signatures) write_signature(w, sig);
  return finish_response(w).str();
}

}  // namespace nushell_plugin
