// The canonical text of values.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "script/code_runnable.h"
#include "script/val_cell.h"
#include "script/val_data.h"

namespace script {
namespace {

// Shortest digits that read back as the same double, laid out positionally
// without an exponent.
void print_float(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::signbit(value)) out += '-';
  value = std::fabs(value);
  if (std::isinf(value)) {
    out += "inf";
    return;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes hold any double in scientific form
  std::string_view text(buf, static_cast<size_t>(end - buf));
  size_t e_pos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_pos))
    if (c != '.') digits += c;
  int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  // value = d.ddd * 10^exponent: the point goes after (exponent + 1) digits.
  long point = static_cast<long>(exponent) + 1;
  long n = static_cast<long>(digits.size());
  if (point >= n) {
    out += digits;
    out.append(static_cast<size_t>(point - n), '0');
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(digits, static_cast<size_t>(point));
  }
}

}  // namespace

// Iterative over a work list of values and literal texts, so a deep value
// prints without deep recursion. Each reference is printed with its cell
// locked; a reference that loops back into a cell already being printed is
// written as "&..." without following it.
void VData::fmtgs(std::string& out, const GlobalScriptInfo* info) const {
  struct Task {
    const VData* value;  // null: write `text`, or leave one cell when `text` is null
    const char* text;
  };
  CellPath path;
  std::vector<Task> tasks{{this, nullptr}};
  while (!tasks.empty()) {
    Task t = tasks.back();
    tasks.pop_back();
    if (!t.value) {
      if (t.text) {
        out += t.text;
      } else {
        path.leave();
      }
      continue;
    }
    const VDataEnum::Variant& v = t.value->data.v;
    if (auto* b = std::get_if<VDataEnum::Bool>(&v)) {
      out += b->value ? "true" : "false";
    } else if (auto* i = std::get_if<VDataEnum::Int>(&v)) {
      out += std::to_string(i->value);
    } else if (auto* f = std::get_if<VDataEnum::Float>(&v)) {
      print_float(out, f->value);
    } else if (auto* s = std::get_if<VDataEnum::String>(&v)) {
      out += '"';
      out += *s->text;
      out += '"';
    } else if (auto* tuple = std::get_if<VDataEnum::Tuple>(&v)) {
      const std::vector<VData>& e = *tuple->elements;
      out += '[';
      tasks.push_back({nullptr, "]"});
      for (size_t k = e.size(); k-- > 0;) {
        tasks.push_back({&e[k], nullptr});
        if (k > 0) tasks.push_back({nullptr, " "});
      }
    } else if (auto* list = std::get_if<VDataEnum::List>(&v)) {
      const std::vector<VData>& e = *list->elements;
      out += '[';
      tasks.push_back({nullptr, "...]"});
      for (size_t k = e.size(); k-- > 0;) {
        tasks.push_back({nullptr, " "});
        tasks.push_back({&e[k], nullptr});
      }
    } else if (std::holds_alternative<VDataEnum::Function>(v)) {
      t.value->out_single().fmtgs(out, info);
    } else if (std::holds_alternative<VDataEnum::Thread>(v)) {
      out += "[TODO] THREAD";
    } else if (auto* r = std::get_if<VDataEnum::Reference>(&v)) {
      if (!path.enter(*r->cell)) {
        out += "&...";
        continue;
      }
      out += '&';
      tasks.push_back({nullptr, nullptr});
      tasks.push_back({&r->cell->value, nullptr});
    } else if (auto* ev = std::get_if<VDataEnum::EnumVariant>(&v)) {
      const std::string* name = info ? info->enum_variant_name(ev->number) : nullptr;
      out += name ? *name : std::to_string(ev->number);
      out += ": ";
      tasks.push_back({&*ev->inner, nullptr});
    }
  }
}

std::string VData::to_string(const GlobalScriptInfo* info) const {
  std::string out;
  fmtgs(out, info);
  return out;
}

}  // namespace script
