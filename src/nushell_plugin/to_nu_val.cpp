#include "nushell_plugin/to_nu_val.h"

#include <string>
#include <utility>
#include <vector>

namespace nushell_plugin {
namespace {

using script::VData;
using script::VDataEnum;

// One step of the conversion: a value to convert into `out`.
struct Task {
  VData value;
  NuValue* out = nullptr;
};

std::vector<VData> take_elements(script::Cow<std::vector<VData>>& elements) {
  return std::move(elements.mut());  // copies only when the payload is shared
}

std::string variant_name(uint64_t number, const script::GlobalScriptInfo& info) {
  const std::string* name = info.enum_variant_name(number);
  return name != nullptr ? *name : std::to_string(number);
}

}  // namespace

// Depth first and left to right, like the recursive rule, but with an
// explicit stack so that a value of any depth converts.
NuValue to_nu_val(VData value, const script::GlobalScriptInfo& info) {
  NuValue root;
  std::vector<Task> stack;
  stack.push_back({std::move(value), &root});

  auto push_elements = [&stack](std::vector<VData> elements, NuValue& out) {
    auto& vals = out.v.emplace<NuValue::List>().vals;
    vals.resize(elements.size());  // never resized again: the pointers below stay valid
    for (size_t i = elements.size(); i-- > 0;)
      stack.push_back({std::move(elements[i]), &vals[i]});
  };

  while (!stack.empty()) {
    Task task = std::move(stack.back());
    stack.pop_back();
    NuValue& out = *task.out;
    auto& v = task.value.data.v;

    if (auto* b = std::get_if<VDataEnum::Bool>(&v)) {
      out.v = NuValue::Bool{b->value};
    } else if (auto* i = std::get_if<VDataEnum::Int>(&v)) {
      out.v = NuValue::Int{i->value};
    } else if (auto* f = std::get_if<VDataEnum::Float>(&v)) {
      out.v = NuValue::Float{f->value};
    } else if (auto* s = std::get_if<VDataEnum::String>(&v)) {
      out.v = NuValue::String{std::move(s->text.mut())};
    } else if (auto* t = std::get_if<VDataEnum::Tuple>(&v)) {
      push_elements(take_elements(t->elements), out);
    } else if (auto* l = std::get_if<VDataEnum::List>(&v)) {
      push_elements(take_elements(l->elements), out);
    } else if (std::get_if<VDataEnum::Function>(&v)) {
      out.v = NuValue::Nothing{};
    } else if (auto* th = std::get_if<VDataEnum::Thread>(&v)) {
      VData result = th->handle->get();
      th->handle.reset();
      stack.push_back({std::move(result), &out});
    } else if (auto* r = std::get_if<VDataEnum::Reference>(&v)) {
      // The value is taken out under the cell's lock, leaving the empty
      // tuple, and converted after the lock is released: converting may wait
      // for a script thread that itself writes this cell, and a chain of
      // references that leads back here finds the empty tuple.
      VData taken;
      {
        script::CellLock lock(*r->cell);
        taken = std::exchange(lock.value(), VData());
      }
      stack.push_back({std::move(taken), &out});
    } else if (auto* e = std::get_if<VDataEnum::EnumVariant>(&v)) {
      auto& record = out.v.emplace<NuValue::Record>();
      record.cols = {"Enum", "Value"};
      record.vals.resize(2);
      record.vals[0].v = NuValue::String{variant_name(e->number, info)};
      stack.push_back({std::move(e->inner.mut()), &record.vals[1]});
    }
  }
  return root;
}

}  // namespace nushell_plugin
