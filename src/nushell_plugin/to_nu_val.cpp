#include "nushell_plugin/to_nu_val.h"

#include <string>
#include <utility>
#include <vector>

#include "nushell_plugin/answer_writer.h"
#include "script/val_data/thread.h"

namespace nushell_plugin {
namespace {

using script::VData;
using script::VDataEnum;

std::string variant_name(uint64_t number, const script::GlobalScriptInfo& info) {
  const std::string* name = info.enum_variant_name(number);
  return name != nullptr ? *name : std::to_string(number);
}

// A tuple, list or enum variant being written: its elements one by one,
// then its closing span. An enum variant's one element, its inner value, is
// taken out at once, so it waits only for its span.
struct Open {
  VData holder;                                // keeps the elements alive
  std::vector<VData>* alone = nullptr;         // this holder's alone: moved out
  const std::vector<VData>* shared = nullptr;  // shared with other holders: copied
  size_t next = 0;

  bool done() const {
    const std::vector<VData>* elements = alone != nullptr ? alone : shared;
    return elements == nullptr || next == elements->size();
  }
  VData take() { return alone != nullptr ? std::move((*alone)[next++]) : (*shared)[next++]; }
};

// Depth first and left to right, with the open containers on a stack of
// their own, so that a value of any depth is written without deep
// recursion. Payloads that the value holds alone are taken apart as they
// are written: the texts and nested values they hold are freed as the
// answer grows, instead of staying beside the whole answer.
class Encoder {
 public:
  Encoder(AnswerWriter& w, const script::GlobalScriptInfo& info) : w_(w), info_(info) {}

  void run(VData v) {
    bool pending = true;  // `v` is still to be written
    while (w_.ok()) {
      if (pending) {
        pending = step(v);
      } else if (open_.empty()) {
        return;
      } else if (open_.back().done()) {
        w_.end_container(kNoSpan);
        open_.pop_back();
      } else {
        v = open_.back().take();
        pending = true;
      }
    }
  }

 private:
  // Writes `v`; a tuple or list is only begun, its elements follow from
  // `open_`. A thread, reference or enum variant replaces `v` with the value
  // to write next (the thread's result, the cell's value, the inner value):
  // then the result is true.
  bool step(VData& v) {
    switch (v.kind()) {
      case VData::Kind::Bool:
        w_.bool_value(v.as<VDataEnum::Bool>()->value, kNoSpan);
        return false;
      case VData::Kind::Int:
        w_.int_value(v.as<VDataEnum::Int>()->value, kNoSpan);
        return false;
      case VData::Kind::Float:
        w_.float_value(v.as<VDataEnum::Float>()->value, kNoSpan);
        return false;
      case VData::Kind::String:
        w_.string_value(v.as<VDataEnum::String>()->text, kNoSpan);
        return false;
      case VData::Kind::Tuple: open_elements<VDataEnum::Tuple>(v); return false;
      case VData::Kind::List: open_elements<VDataEnum::List>(v); return false;
      case VData::Kind::Function: w_.nothing_value(kNoSpan); return false;
      case VData::Kind::Thread: {
        VData result = v.as<VDataEnum::Thread>()->handle->get();
        v = std::move(result);  // releases this handle
        return true;
      }
      case VData::Kind::Reference: {
        // The value is taken out under the cell's lock, leaving the empty
        // tuple, and converted after the lock is released: converting may
        // wait for a script thread that itself writes this cell, and a chain
        // of references that leads back here finds the empty tuple.
        VData taken;
        {
          script::CellLock lock(*v.as<VDataEnum::Reference>());
          taken = std::exchange(lock.value(), VData());
        }
        v = std::move(taken);
        return true;
      }
      case VData::Kind::EnumVariant: {
        static const std::string kColumns[] = {"Enum", "Value"};
        const auto* e = v.as<VDataEnum::EnumVariant>();
        w_.record_begin(kColumns, 2);
        w_.string_value(variant_name(e->number, info_), kNoSpan);
        VData inner = e->unique() ? std::move(v.mut<VDataEnum::EnumVariant>()->inner) : e->inner;
        open_.emplace_back();  // waits for its span
        v = std::move(inner);
        return true;
      }
    }
    return false;
  }

  template <typename T>
  void open_elements(VData& v) {
    const T* payload = v.as<T>();
    w_.list_begin(payload->elements.size());
    if (payload->elements.empty()) {  // the empty tuple has no payload to take apart
      w_.end_container(kNoSpan);
      return;
    }
    Open open;
    if (payload->unique()) {
      open.alone = &v.mut<T>()->elements;
    } else {
      open.shared = &payload->elements;
    }
    open.holder = std::move(v);  // the payload, and so the elements, stay where they are
    open_.push_back(std::move(open));
  }

  AnswerWriter& w_;
  const script::GlobalScriptInfo& info_;
  std::vector<Open> open_;
};

}  // namespace

AnswerBytes to_nu_val(VData value, const script::GlobalScriptInfo& info) {
  AnswerWriter w = begin_value_response();
  Encoder(w, info).run(std::move(value));
  return finish_response(w);
}

}  // namespace nushell_plugin
