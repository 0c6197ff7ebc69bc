// The outcome of an operation that can fail: its value, or the error that
// kept it from being made. This is the one shape for such outcomes; an
// operation that makes nothing gives std::optional<E> instead, empty when it
// worked.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/fatal.h"

namespace base {

template <typename T, typename E>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, E>, "a value and its error need types of their own");

 public:
  // Either side converts implicitly, as long as the argument can only be one
  // of the two; an argument that could be both does not compile.
  template <typename U>
  requires(std::convertible_to<U&&, T> && !std::convertible_to<U&&, E>) Result(U&& value)
      : v_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
  template <typename U>
  requires(std::convertible_to<U&&, E> && !std::convertible_to<U&&, T>) Result(U&& error)
      : v_(std::in_place_index<1>, std::forward<U>(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }

  // The value; asking a failed result for it is a fault of the caller.
  T& value() & { return *value_ptr(); }
  const T& value() const& { return *value_ptr(); }
  T&& value() && { return std::move(*value_ptr()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return value_ptr(); }
  const T* operator->() const { return value_ptr(); }

  // The error; asking a result that worked for it is a fault of the caller.
  E& error() & { return *error_ptr(); }
  const E& error() const& { return *error_ptr(); }
  E&& error() && { return std::move(*error_ptr()); }

 private:
  T* value_ptr() {
    if (auto* v = std::get_if<0>(&v_)) return v;
    internal_error("the value of a failed result was asked for");
  }
  const T* value_ptr() const { return const_cast<Result*>(this)->value_ptr(); }
  E* error_ptr() {
    if (auto* e = std::get_if<1>(&v_)) return e;
    internal_error("the error of a result that worked was asked for");
  }
  const E* error_ptr() const { return const_cast<Result*>(this)->error_ptr(); }

  std::variant<T, E> v_;
};

}  // namespace base
