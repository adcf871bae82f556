// The play panel's texts and the camera's field of view.
#include <gtest/gtest.h>

#include "ui/UIManager.h"

namespace Orvel::MineSweeper {
namespace {

TEST(TimeText, RoundsToMillisecondsAndDropsHours) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {61.237f, "01:01:23"}, {2.0f - 0.0004f, "00:02:00"}, {3600.0f, "00:00:00"},
      {0.0f, "00:00:00"},    {59.994f, "00:59:99"},        {754.5f, "12:34:50"},
  };
  for (auto& c : cases) EXPECT_EQ(UIManager::TimeText(c.seconds), c.text) << c.seconds;
}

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
