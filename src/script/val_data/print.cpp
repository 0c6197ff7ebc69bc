// The canonical text of values.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "script/val_data.h"
#include "script/val_data/cell.h"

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
void VData::fmtgs(std::string& out, const TypeTables* info) const {
  using Kind = VData::Kind;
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
    const VData& v = *t.value;
    switch (v.kind()) {
      case Kind::Bool: out += v.as<VDataEnum::Bool>()->value ? "true" : "false"; break;
      case Kind::Int: out += std::to_string(v.as<VDataEnum::Int>()->value); break;
      case Kind::Float: print_float(out, v.as<VDataEnum::Float>()->value); break;
      case Kind::String:
        out += '"';
        out += v.as<VDataEnum::String>()->text;
        out += '"';
        break;
      case Kind::Tuple: {
        const std::vector<VData>& e = v.as<VDataEnum::Tuple>()->elements;
        out += '[';
        tasks.push_back({nullptr, "]"});
        for (size_t k = e.size(); k-- > 0;) {
          tasks.push_back({&e[k], nullptr});
          if (k > 0) tasks.push_back({nullptr, " "});
        }
        break;
      }
      case Kind::List: {
        const std::vector<VData>& e = v.as<VDataEnum::List>()->elements;
        out += '[';
        tasks.push_back({nullptr, "...]"});
        for (size_t k = e.size(); k-- > 0;) {
          tasks.push_back({nullptr, " "});
          tasks.push_back({&e[k], nullptr});
        }
        break;
      }
      case Kind::Function: v.out_single().fmtgs(out, info); break;
      case Kind::Thread: out += "[TODO] THREAD"; break;
      case Kind::Reference: {
        VariableCell* cell = v.as<VDataEnum::Reference>();
        if (!path.enter(*cell)) {
          out += "&...";
          break;
        }
        out += '&';
        tasks.push_back({nullptr, nullptr});
        tasks.push_back({&cell->value, nullptr});
        break;
      }
      case Kind::EnumVariant: {
        const auto* ev = v.as<VDataEnum::EnumVariant>();
        const std::string* name = info ? info->enum_variant_name(ev->number) : nullptr;
        out += name ? *name : std::to_string(ev->number);
        out += ": ";
        tasks.push_back({&ev->inner, nullptr});
        break;
      }
    }
  }
}

std::string VData::to_string(const TypeTables* info) const {
  std::string out;
  fmtgs(out, info);
  return out;
}

}  // namespace script
