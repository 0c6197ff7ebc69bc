// Static types: one alternative (`VSingleType`) and an ordered union of
// alternatives (`VType`), with equality, union, printing and the type rules
// the compiler and the built-ins ask.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace script {

struct TypeTables;
struct VSingleType;

// Enum-variant name to number.
using EnumVariantTable = std::map<std::string, uint64_t>;

// A deep-copying owning box: lets a variant hold itself.
template <typename T>
class Box {
 public:
  Box() : ptr_(std::make_unique<T>()) {}
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  friend bool operator==(const Box& a, const Box& b) { return *a.ptr_ == *b.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

template <typename T>
inline constexpr bool is_box_v = false;
template <typename T>
inline constexpr bool is_box_v<Box<T>> = true;

struct VType {
  std::vector<VSingleType> types;

  VType() = default;
  explicit VType(std::vector<VSingleType> alternatives);
  VType(VSingleType single);  // NOLINT: lifting one alternative is natural

  static VType empty_tuple();  // "[]"

  bool operator==(const VType& other) const;
  VType operator|(const VType& other) const&;
  VType operator|(const VType& other) &&;
  VType& operator|=(const VType& other);

  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
  std::string to_string(const TypeTables* info = nullptr) const;

  // Type rules.
  // The alternatives of *this that fit in no alternative of `b`, in order.
  std::vector<VSingleType> fits_in(const VType& b, const TypeTables& info) const;
  std::optional<VType> get(uint64_t i, const TypeTables& info) const;
  std::optional<VType> get_always(uint64_t i, const TypeTables& info) const;
  std::optional<VType> get_any(const TypeTables& info) const;
  std::optional<bool> is_reference() const;
  std::optional<VType> dereference() const;
  VType inner_types() const;
  VType noenum() &&;
  // Static match rule: (can fail, success type). Lives in val_data.cpp beside
  // its run-time twin.
  std::pair<bool, VType> matches() const;
  // The same three rules, looking through custom types to their declarations:
  // a value of a custom type is a value of its declared type at run time, so
  // only these forms give what the run time gives for it. A custom type that
  // the rule leaves unchanged stays itself.
  VType inner_types(const TypeTables& info) const;
  VType noenum(const TypeTables& info) &&;
  std::pair<bool, VType> matches(const TypeTables& info) const;
};

struct VSingleType {
  struct Bool {
    bool operator==(const Bool&) const = default;
  };
  struct Int {
    bool operator==(const Int&) const = default;
  };
  struct Float {
    bool operator==(const Float&) const = default;
  };
  struct String {
    bool operator==(const String&) const = default;
  };
  struct Tuple {
    std::vector<VType> positions;
    bool operator==(const Tuple&) const = default;
  };
  struct List {
    VType element;
    bool operator==(const List&) const = default;
  };
  // One signature: exactly one single type per argument, and the result.
  struct Signature {
    std::vector<VSingleType> args;
    VType out;
    bool operator==(const Signature&) const = default;
  };
  struct Function {
    std::vector<Signature> signatures;
    bool operator==(const Function&) const = default;
  };
  struct Thread {
    VType result;
    bool operator==(const Thread&) const = default;
  };
  struct Reference {
    Box<VSingleType> inner;
    bool operator==(const Reference&) const = default;
  };
  struct EnumVariant {
    uint64_t number = 0;
    VType inner;
    bool operator==(const EnumVariant&) const = default;
  };
  struct EnumVariantS {
    std::string name;
    VType inner;
    bool operator==(const EnumVariantS&) const = default;
  };
  struct CustomType {
    uint64_t index = 0;
    bool operator==(const CustomType&) const = default;
  };
  struct CustomTypeS {
    std::string name;
    bool operator==(const CustomTypeS&) const = default;
  };

  // Declaration order is the variant number.
  using Variant = std::variant<Bool, Int, Float, String, Tuple, List, Function, Thread, Reference,
                               EnumVariant, EnumVariantS, CustomType, CustomTypeS>;
  Variant v;

  VSingleType() = default;
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, VSingleType>>>
  VSingleType(T&& alt) : v(std::forward<T>(alt)) {}  // NOLINT: implicit from a variant

  static VSingleType reference_to(VSingleType inner);

  bool operator==(const VSingleType& other) const { return v == other.v; }

  template <typename T>
  bool is() const { return std::holds_alternative<T>(v); }
  template <typename T>
  const T* as() const { return std::get_if<T>(&v); }
  template <typename T>
  T* as() { return std::get_if<T>(&v); }

  // Rewrites every EnumVariantS inside into EnumVariant, numbering new names
  // in `table` (the enum-variant table of the type tables).
  void enum_variants(EnumVariantTable& table);

  void fmtgs(std::string& out, const TypeTables* info = nullptr) const;
  std::string to_string(const TypeTables* info = nullptr) const;

  std::optional<VType> get(uint64_t i, const TypeTables& info) const;
  std::optional<VType> get_always(uint64_t i, const TypeTables& info) const;
  std::optional<VType> get_any(const TypeTables& info) const;
};

// The names and declarations that types refer to by number: enum-variant
// names and numbers (a fresh table knows only "Err", number 0), custom-type
// names and declared types. The script-wide tables hold them; the type
// rules read them to expand custom types, and printing to name both.
struct TypeTables {
  EnumVariantTable enum_variants;
  std::map<std::string, uint64_t> custom_type_names;
  std::vector<VType> custom_types;

  TypeTables();

  // Number to name: the first entry with that value, if any.
  const std::string* enum_variant_name(uint64_t number) const;
  const std::string* custom_type_name(uint64_t index) const;
  // The declared type of custom type `index`; an index without a declaration
  // is an internal-error stop.
  const VType& custom_type(uint64_t index) const;
};

// Stops with "custom types nested too deeply" once `depth` expansions are
// already under way.
void check_custom_type_depth(size_t depth);

// The union, in order, of the outputs of the entries (a function's
// input-output map, or the signatures of a function type) that apply to
// arguments of these types: at each position an alternative equals the
// entry's type, or equals no entry's type there and fits in this one.
// `any_applied`, when given, tells whether an entry applied at all.
VType applying_outputs(const std::vector<VSingleType::Signature>& entries,
                       const std::vector<VType>& args, const TypeTables& info,
                       bool* any_applied = nullptr);

// The static output type of a call of a function with this input-output
// map and arguments of these types: the outputs of the entries that apply.
// When none applies although every argument has an alternative, the union of
// all entries' outputs (a sound answer for run-time argument types that
// match no declared combination).
VType call_out_type(const std::vector<VSingleType::Signature>& map, const std::vector<VType>& args,
                    const TypeTables& info);

}  // namespace script
