// The windows' number formats and the awards judged from the records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/AchievementPanel.h"
#include "ui/Format.h"
#include "ui/RankingPanel.h"
#include "ui/SettingWindowControl.h"

namespace Orvel::MineSweeper {
namespace {

using Record = GameStatus::MapRecord;

// The play display, the result window and the ranking's best times all read
// the one clock face.
TEST(TimeText, RoundsToMillisecondsAndShowsMinutesSecondsHundredths) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {75.123f, "01:15:12"},
      {3723.456f, "02:03:45"},
      {59.9996f, "01:00:00"},
      {61.237f, "01:01:23"},
      {754.5f, "12:34:50"},
      {59.994f, "00:59:99"},
      {2.0f - 0.0004f, "00:02:00"},
      {0.0f, "00:00:00"},
      {0.0049f, "00:00:00"},
      {0.0149f, "00:00:01"},
      {3600.0f, "00:00:00"},
      {-1.5f, "00:-01:-50"},
      {-61.0f, "-01:-01:00"},
      // Values no play reaches still read as a clock.
      {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
      {std::numeric_limits<float>::infinity(), "00:00:00"},
      {-3.0e38f, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.seconds), c.text) << c.seconds;
}

TEST(Statistics, WholeText) {
  const struct {
    Record record;
    const char* text;
  } cases[] = {
      {{0, 0, -1.0f, 0.0f}, "Play games: 0\nWin rate:  0.00 % \nBest Time: No Record \nTotal Play Time: 0h0m0s"},
      {{3, 2, 83.456f, 3725.4f}, "Play games: 3\nWin rate:  66.67 % \nBest Time: 01:23:45 \nTotal Play Time: 1h2m5s"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingWindowControl::StatisticText(c.record), c.text);
}

// "0.00": halves round away from zero, in the settings and the ranking alike.
TEST(Statistics, WinRateHasTwoDecimals) {
  const struct {
    int plays, wins;
    const char* rate;
  } cases[] = {
      {3, 2, "66.67"},  {3, 1, "33.33"},  {5, 5, "100.00"}, {7, 0, "0.00"},    {0, 0, "0.00"},  {32, 1, "3.13"},
      {32, 5, "15.63"}, {160, 1, "0.63"}, {800, 1, "0.13"}, {1600, 1, "0.06"}, {7, 1, "14.29"}, {8000, 7, "0.09"},
  };
  for (const auto& c : cases) {
    const Record record{c.plays, c.wins, -1.0f, 0.0f};
    const std::string text = SettingWindowControl::StatisticText(record);
    EXPECT_NE(text.find(fmt::format("Win rate:  {} % \n", c.rate)), std::string::npos) << text;
    EXPECT_EQ(text.rfind(fmt::format("Play games: {}\n", c.plays), 0), 0u) << text;
    EXPECT_EQ(RankingPanel::WinRateText(record), fmt::format("{} %", c.rate));
  }
}

TEST(Statistics, BestTime) {
  // The milliseconds are taken in single precision: 999998 s comes to 999998016 ms.
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {83.456f, "01:23:45"},
      {0.0f, "00:00:00"},
      {999998.5f, "No Record"},
      {-1.0f, "No Record"},
      {999998.0f, "46:38:01"},
      {3723.456f, "02:03:45"},
      {std::numeric_limits<float>::quiet_NaN(), "No Record"},
  };
  for (const auto& c : cases) EXPECT_EQ(BestTimeText(c.seconds), c.text) << c.seconds;
}

TEST(Statistics, TotalPlayTimeShowsHoursWithinTheDay) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {250.5f, "0h4m10s"},
      {3725.4f, "1h2m5s"},
      {90061.0f, "1h1m1s"},
      {86400.0f, "0h0m0s"},
      {0.0f, "0h0m0s"},
      {-5.0f, "0h0m0s"},
      {0.4f, "0h0m0s"},
      {59.9996f, "0h1m0s"},
      // Far beyond any play: held inside the clock's range (9e18 ms).
      {3.0e38f, "16h0m0s"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingWindowControl::TotalTimeText(c.seconds), c.text) << c.seconds;
}

std::vector<bool> Earned(const AchievementPanel::Records& records) {
  std::vector<bool> out;
  for (const auto& a : AchievementPanel::Evaluate(records)) out.push_back(a.earned);
  return out;
}

TEST(Awards, JudgedFromTheRecordsAlone) {
  const Record none{0, 0, -1.0f, 0.0f};
  EXPECT_EQ(AchievementPanel::Evaluate({none, none, none}).size(), size_t(AchievementPanel::Count));
  EXPECT_EQ(Earned({none, none, none}), std::vector<bool>(AchievementPanel::Count, false));

  // One quick Easy win: first win on Easy and Easy under a minute.
  EXPECT_EQ(Earned({Record{1, 1, 59.99f, 59.99f}, none, none}),
            (std::vector<bool>{true, false, false, false, true, false, false, false}));
  // Exactly on the limits earns nothing for time.
  EXPECT_EQ(Earned({Record{1, 1, 60.0f, 60.0f}, Record{1, 1, 180.0f, 180.0f}, Record{1, 1, 300.0f, 300.0f}}),
            (std::vector<bool>{true, true, true, false, false, false, false, false}));
  // Ten wins spread over the sizes, with half of 20 plays won.
  EXPECT_EQ(Earned({Record{10, 4, 200.0f, 900.0f}, Record{5, 3, 179.0f, 900.0f}, Record{5, 3, 299.0f, 900.0f}}),
            (std::vector<bool>{true, true, true, true, false, true, true, true}));
  // Nine plays are too few for the win rate; 10 plays with 4 wins too low.
  EXPECT_FALSE(Earned({Record{9, 9, 70.0f, 700.0f}, none, none})[7]);
  EXPECT_FALSE(Earned({Record{10, 4, 70.0f, 700.0f}, none, none})[7]);
}

}  // namespace
}  // namespace Orvel::MineSweeper
