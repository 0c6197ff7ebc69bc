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

// The elements, taken out of the value; copied only when the payload is shared.
template <typename T>
std::vector<VData> take_elements(VData& value) {
  return std::move(value.mut<T>()->elements);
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
    VData& v = task.value;

    switch (v.kind()) {
      case VData::Kind::Bool: out.v = NuValue::Bool{v.as<VDataEnum::Bool>()->value}; break;
      case VData::Kind::Int: out.v = NuValue::Int{v.as<VDataEnum::Int>()->value}; break;
      case VData::Kind::Float: out.v = NuValue::Float{v.as<VDataEnum::Float>()->value}; break;
      case VData::Kind::String:
        out.v = NuValue::String{std::move(v.mut<VDataEnum::String>()->text)};
        break;
      case VData::Kind::Tuple: push_elements(take_elements<VDataEnum::Tuple>(v), out); break;
      case VData::Kind::List: push_elements(take_elements<VDataEnum::List>(v), out); break;
      case VData::Kind::Function: out.v = NuValue::Nothing{}; break;
      case VData::Kind::Thread: {
        VData result = v.as<VDataEnum::Thread>()->handle->get();
        v = VData();
        stack.push_back({std::move(result), &out});
        break;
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
        stack.push_back({std::move(taken), &out});
        break;
      }
      case VData::Kind::EnumVariant: {
        auto* e = v.mut<VDataEnum::EnumVariant>();
        auto& record = out.v.emplace<NuValue::Record>();
        record.cols = {"Enum", "Value"};
        record.vals.resize(2);
        record.vals[0].v = NuValue::String{variant_name(e->number, info)};
        stack.push_back({std::move(e->inner), &record.vals[1]});
        break;
      }
    }
  }
  return root;
}

}  // namespace nushell_plugin
