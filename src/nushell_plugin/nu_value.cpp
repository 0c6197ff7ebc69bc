#include "nushell_plugin/nu_value.h"

#include <string_view>
#include <utility>

namespace nushell_plugin {

NuValue::~NuValue() {
  // Move the children of nested lists and records onto a heap stack first,
  // so that each value dies childless and the destructor never recurses deeply.
  auto take_children = [](Variant& v, std::vector<NuValue>& stack) {
    std::vector<NuValue>* vals = nullptr;
    if (auto* list = std::get_if<List>(&v)) vals = &list->vals;
    if (auto* record = std::get_if<Record>(&v)) vals = &record->vals;
    if (vals == nullptr || vals->empty()) return false;
    for (auto& child : *vals) stack.push_back(std::move(child));
    vals->clear();
    return true;
  };
  std::vector<NuValue> stack;
  if (!take_children(v, stack)) return;
  while (!stack.empty()) {
    NuValue value = std::move(stack.back());
    stack.pop_back();
    take_children(value.v, stack);
  }
}

namespace {

bool is_numeric(const std::string& type) {
  return type == "int" || type == "float" || type == "number";
}

std::string record_fields(const std::vector<std::string>& cols, const std::vector<NuValue>& vals) {
  std::string out;
  for (size_t i = 0; i < cols.size() && i < vals.size(); ++i) {
    if (i > 0) out += ", ";
    out += cols[i] + ": " + type_name(vals[i]);
  }
  return out;
}

std::string list_type_name(const std::vector<NuValue>& vals) {
  std::optional<std::string> common;
  for (const auto& val : vals) {
    std::string t = type_name(val);
    if (!common) {
      common = std::move(t);
    } else if (t != *common) {
      if (is_numeric(t) && is_numeric(*common)) {
        common = "number";
      } else {
        common = "any";
        break;
      }
    }
  }
  if (!common) return "list<any>";
  // Records of one type make a table of the same columns. The columns come
  // from the name already made: naming them again would double the work at
  // every level of nested tables.
  constexpr std::string_view kRecord = "record";
  if (common->starts_with(kRecord)) return "table" + common->substr(kRecord.size());
  return "list<" + *common + ">";
}

struct TypeNamer {
  std::string operator()(const NuValue::Nothing&) const { return "nothing"; }
  std::string operator()(const NuValue::Bool&) const { return "bool"; }
  std::string operator()(const NuValue::Int&) const { return "int"; }
  std::string operator()(const NuValue::Float&) const { return "float"; }
  std::string operator()(const NuValue::String&) const { return "string"; }
  std::string operator()(const NuValue::List& list) const { return list_type_name(list.vals); }
  std::string operator()(const NuValue::Record& record) const {
    if (record.cols.empty()) return "record";
    return "record<" + record_fields(record.cols, record.vals) + ">";
  }
  std::string operator()(const NuValue::Error&) const { return "error"; }
  std::string operator()(const NuValue::CellPath&) const { return "cell path"; }
  std::string operator()(const NuValue::Other& other) const { return other.type_name; }
};

// A shell error's own message, for the kinds without a conversion of their own.
std::string own_message(const ShellError& error) {
  struct Visitor {
    std::string operator()(const ShellError::FileNotFound&) const { return "File not found"; }
    std::string operator()(const ShellError::IncorrectValue&) const { return "Incorrect value."; }
    std::string operator()(const ShellError::CantConvert& e) const {
      return "Can't convert to " + e.to_type + ".";
    }
    std::string operator()(const ShellError::AccessEmptyContent&) const {
      return "Row number too large (empty content).";
    }
    std::string operator()(const ShellError::AccessBeyondEnd& e) const {
      return "Row number too large (max: " + std::to_string(e.max_idx) + ").";
    }
    std::string operator()(const ShellError::GenericError& e) const { return e.label; }
    std::string operator()(const ShellError::Other& e) const { return e.kind; }
  };
  return std::visit(Visitor{}, error.v);
}

}  // namespace

std::string type_name(const NuValue& value) { return std::visit(TypeNamer{}, value.v); }

LabeledError LabeledError::from(const ShellError& error) {
  if (const auto* e = std::get_if<ShellError::CantConvert>(&error.v)) {
    // The interface names the two types the other way round in its message.
    return {"Can't convert to " + e->to_type, "can't convert " + e->to_type + " to " + e->from_type,
            e->span};
  }
  if (const auto* e = std::get_if<ShellError::GenericError>(&error.v)) {
    return {e->label, e->msg, e->span};
  }
  return {"Error - Add to LabeledError From<ShellError>", own_message(error), std::nullopt};
}

}  // namespace nushell_plugin
