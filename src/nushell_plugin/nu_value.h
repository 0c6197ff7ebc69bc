// Nushell's values, shell errors and labelled errors, as far as the velk-nu
// command sends or receives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace nushell_plugin {

// A source range in Nushell's parsed text.
struct Span {
  int64_t start = 0;
  int64_t end = 0;
  bool operator==(const Span&) const = default;
};

// The empty span, carried by every value and shell error the front end makes.
inline constexpr Span kNoSpan{};

struct ShellError {
  struct FileNotFound {
    Span span;
  };
  struct IncorrectValue {
    std::string msg;
    Span span;
  };
  struct CantConvert {
    std::string to_type;
    std::string from_type;
    Span span;
  };
  struct AccessEmptyContent {
    Span span;
  };
  struct AccessBeyondEnd {
    int64_t max_idx = 0;
    Span span;
  };
  struct GenericError {
    std::string label;
    std::string msg;
    std::optional<Span> span;
  };
  // Any other kind, known only by its name (it can only come in a request).
  struct Other {
    std::string kind;
  };
  std::variant<FileNotFound, IncorrectValue, CantConvert, AccessEmptyContent, AccessBeyondEnd,
               GenericError, Other>
      v;
};

// A Nushell value. Kinds the front end never makes (dates, ranges, closures,
// ...) can arrive in a request; they keep only their type name.
struct NuValue {
  struct Bool {
    bool val;
  };
  struct Int {
    int64_t val;
  };
  struct Float {
    double val;
  };
  struct String {
    std::string val;
  };
  struct List {
    std::vector<NuValue> vals;
  };
  struct Record {
    std::vector<std::string> cols;
    std::vector<NuValue> vals;
  };
  struct Nothing {};
  struct Error {
    ShellError error;
  };
  struct CellPath {
    std::string text;  // the members joined by "."
  };
  struct Other {
    std::string type_name;
  };
  using Variant =
      std::variant<Nothing, Bool, Int, Float, String, List, Record, Error, CellPath, Other>;

  Variant v;
  Span span;  // an error value has none on the wire

  NuValue() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, NuValue> &&
                                                    std::is_constructible_v<Variant, T&&>>>
  NuValue(T&& alt, Span s = kNoSpan) : v(std::forward<T>(alt)), span(s) {}  // NOLINT
  NuValue(const NuValue&) = default;
  NuValue(NuValue&&) noexcept = default;
  NuValue& operator=(const NuValue&) = default;
  NuValue& operator=(NuValue&&) noexcept = default;
  ~NuValue();  // iterative: a value of any depth is freed without deep recursion

  template <typename T>
  const T* as() const { return std::get_if<T>(&v); }
  template <typename T>
  T* as() { return std::get_if<T>(&v); }
};

// The value's type as Nushell prints it: "int", "list<string>",
// "record<a: int>", "table<a: int>", ...
std::string type_name(const NuValue& value);

// An error answer to a call: Nushell fails the call with it.
struct LabeledError {
  std::string label;
  std::string msg;
  std::optional<Span> span;

  // The plugin interface's standard conversion of a shell error.
  static LabeledError from(const ShellError& error);
};

using base::Result;  // the argument readers' errors are shell errors

}  // namespace nushell_plugin
