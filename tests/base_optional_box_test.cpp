// The optional value held apart: the std::optional behaviour the trees use.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/optional_box.h"

namespace script {
namespace {

using Text = base::OptionalBox<std::string>;

TEST(OptionalBox, AbsentUntilGivenAValue) {
  Text a;
  Text b = std::nullopt;
  EXPECT_FALSE(a.has_value());
  EXPECT_FALSE(b);
  EXPECT_EQ(a, b);

  Text c = std::string("x");
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, "x");
  EXPECT_EQ(c->size(), 1u);
  EXPECT_NE(c, a);
  EXPECT_EQ(sizeof(Text), sizeof(void*));
}

TEST(OptionalBox, AssignEmplaceAndReset) {
  Text t;
  t = std::string("first");
  ASSERT_TRUE(t);
  const std::string* held = &*t;
  t = std::string("second");  // a held value is overwritten in place
  EXPECT_EQ(&*t, held);
  EXPECT_EQ(*t, "second");

  EXPECT_EQ(t.emplace(3, 'z'), "zzz");
  EXPECT_EQ(*t, "zzz");
  t = std::nullopt;
  EXPECT_FALSE(t);
  t.emplace("again");
  t.reset();
  EXPECT_FALSE(t.has_value());
}

TEST(OptionalBox, CopiesAreDeepAndMovesTakeTheValue) {
  Text a = std::string("v");
  Text copy = a;
  *copy += "w";
  EXPECT_EQ(*a, "v");
  EXPECT_EQ(*copy, "vw");

  Text assigned;
  assigned = copy;
  EXPECT_EQ(assigned, copy);
  const Text absent;
  assigned = absent;  // copying an absent value empties the target
  EXPECT_FALSE(assigned);

  const std::string* held = &*a;
  Text moved = std::move(a);
  EXPECT_EQ(&*moved, held);
  Text target = std::string("old");
  target = std::move(moved);
  EXPECT_EQ(&*target, held);
  EXPECT_EQ(*target, "v");
}

}  // namespace
}  // namespace script
