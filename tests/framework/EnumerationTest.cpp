// Named constants: equal by Id within one class (names are labels), ordered
// by Id, and a music track never equal to an effect of the same number.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/Enumeration.h"

namespace Kivo::Core {
namespace {

TEST(Enumeration, EqualByIdWithinOneClassAndOrderedById) {
  const BGMEnum one{1, "One"}, renamed{1, "Other name"}, two{2, "Two"};
  const FXEnum effectOne{1, "One"};
  const struct {
    const char* name;
    const Enumeration &a, &b;
    bool equal;
    int order;
  } cases[] = {
      {"same id, another name", one, renamed, true, 0},
      {"a lower id", one, two, false, -1},
      {"a higher id", two, one, false, 1},
      {"same id, another class", one, effectOne, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.Equals(&c.b), c.equal);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a.CompareTo(&c.b), c.order);
    if (c.equal) {
      EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode());
    }
  }
  EXPECT_EQ(Enumeration::AbsoluteDifference(one, two), 1);
  EXPECT_EQ(Enumeration::AbsoluteDifference(two, one), 1);
  EXPECT_EQ(one.ToString(), "One");
}

TEST(Enumeration, NullIsNeverEqualAndCannotBeOrdered) {
  const BGMEnum one{1, "One"};
  EXPECT_FALSE(one.Equals(nullptr));
  EXPECT_THROW(one.CompareTo(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace Kivo::Core
