// Names for the cases of parameterized tests, so that CTest's list and a
// failure name each case by what it runs rather than by its bytes:
// INSTANTIATE_TEST_SUITE_P(Group, Suite, testing::Values(...), velk_test::CaseName()).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velk_test {

// The words of `text` for a test name: runs of ASCII letters and digits
// joined by "_", cut after about forty characters; "empty" for an empty
// text, "no_words" for one without letters or digits.
std::string name_words(std::string_view text);

// A case with a `name` field goes by that name (a valid test name, unique
// in its group); any other by its index and the words of its `script`, as
// in "3_x_add_x_1_x". Never digits alone, which CTest would replace by the
// printed case.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    if constexpr (requires { info.param.name; }) {
      return std::string(info.param.name);
    } else {
      return std::to_string(info.index) + "_" + name_words(info.param.script);
    }
  }
};

}  // namespace velk_test
