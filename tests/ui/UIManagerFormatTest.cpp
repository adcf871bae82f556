// The play panel's mines counter and the camera's field of view.
#include <gtest/gtest.h>

#include "ui/UIManager.h"

namespace Orvel::MineSweeper {
namespace {

TEST(MinesText, HasTwoDigitsAfterTheSign) {
  const struct {
    int left, mines;
    const char* text;
  } cases[] = {{10, 10, "10/10"},   {9, 9, "09/09"},       {-1, 10, "-01/10"},
               {-12, 10, "-12/10"}, {120, 150, "120/150"}, {0, 7, "00/07"}};
  for (auto& c : cases) EXPECT_EQ(UIManager::MinesText(c.left, c.mines), c.text);
}

TEST(FieldOfView, FollowsTheScreenProportions) {
  EXPECT_FLOAT_EQ(UIManager::FieldOfViewFor(1536, 2048), 48.0f);
  EXPECT_NEAR(UIManager::FieldOfViewFor(1080, 1920), 55.11f, 0.01f);
  EXPECT_NEAR(UIManager::FieldOfViewFor(1080, 2340), 61.33f, 0.01f);
  EXPECT_NEAR(UIManager::FieldOfViewFor(1920, 1080), 35.67f, 0.01f);  // not clamped
}

}  // namespace
}  // namespace Orvel::MineSweeper
