#include "nushell_plugin/to_nu_val.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nushell_plugin {
namespace {

using script::VData;
using script::VDataEnum;

// One step of the conversion: a value to convert into `out`, or (with no
// `out`) the end of a reference's conversion, which releases its cell.
struct Task {
  VData value;
  NuValue* out = nullptr;
  script::Cell cell;  // keeps the locked cell alive; declared before the lock, so it dies after it
  std::unique_ptr<script::CellLock> lock;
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
  stack.push_back({std::move(value), &root, nullptr, nullptr});

  auto push_elements = [&stack](std::vector<VData> elements, NuValue& out) {
    auto& vals = out.v.emplace<NuValue::List>().vals;
    vals.resize(elements.size());  // never resized again: the pointers below stay valid
    for (size_t i = elements.size(); i-- > 0;)
      stack.push_back({std::move(elements[i]), &vals[i], nullptr, nullptr});
  };

  while (!stack.empty()) {
    Task task = std::move(stack.back());
    stack.pop_back();
    if (task.out == nullptr) continue;  // the reference is done: `task.lock` releases its cell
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
      stack.push_back({std::move(result), &out, nullptr, nullptr});
    } else if (auto* r = std::get_if<VDataEnum::Reference>(&v)) {
      if (script::CellLock::held_by_this_thread(*r->cell)) {
        // The chain came back to a cell whose value is already being
        // converted; what it holds now is the empty tuple left behind.
        out.v = NuValue::List{};
        continue;
      }
      auto lock = std::make_unique<script::CellLock>(*r->cell);
      VData taken = std::exchange(lock->value(), VData());
      stack.push_back({VData(), nullptr, r->cell, std::move(lock)});  // after the taken value
      stack.push_back({std::move(taken), &out, nullptr, nullptr});
    } else if (auto* e = std::get_if<VDataEnum::EnumVariant>(&v)) {
      auto& record = out.v.emplace<NuValue::Record>();
      record.cols = {"Enum", "Value"};
      record.vals.resize(2);
      record.vals[0].v = NuValue::String{variant_name(e->number, info)};
      stack.push_back({std::move(e->inner.mut()), &record.vals[1], nullptr, nullptr});
    }
  }
  return root;
}

}  // namespace nushell_plugin
