/*
 * Drives a GameStatus against a scratch save folder and a captured log, then compares its values,
 * its log lines or what another status reads back. SaveAsAnEarlierStart writes through one object,
 * and LoadedFresh closes the store and reads with a new one, so a match shows that the values went
 * through the folder rather than memory. A status must be loaded before its saves write anything,
 * so tests that expect a write load first. The win rate test needs no store and runs without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StatusTestSupport.h"
#include "status/GameStatus.h"

namespace {

using namespace StatusTesting;
using Lines = std::vector<std::string>;

// Numbers are passed as the text the log should show, without trailing zeros: 402.0f is expected
// as "402".
Lines RecordLines(const std::string& size, const std::string& count, const std::string& win, const std::string& best,
                  const std::string& total) {
  return {"******************* " + size, "PlayCount : " + count, "PlayWin : " + win, "BestPlayTime : " + best,
          "TotalPlayTime : " + total};
}

// Keeps the order of the parts, since the log is compared line by line and one extra or misplaced
// message fails the test.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using GameStatusTest = StatusTest;

TEST_F(GameStatusTest, EmptyStoreLoadsTheFirstStartValuesAndLogsThem) {
  GameStatus status;
  status.Load();

  // Values follow the field order of StatusValues. A best time of -1 marks a size with no win yet,
  // which keeps it apart from a real time of 0.
  const StatusValues expected{MapSize::Easy,
                              1,
                              true,
                              false,
                              false,
                              "",
                              {{MapSize::Easy, {0, 0, -1.0f, 0.0f}},
                               {MapSize::Normal, {0, 0, -1.0f, 0.0f}},
                               {MapSize::Hard, {0, 0, -1.0f, 0.0f}}}};
  EXPECT_EQ(ValuesOf(status), expected);
  EXPECT_EQ(log_.Messages(),
            Join({{"******************* Load Setting *******************", "CurrentMapSize : Easy", "LightLevel : 1",
                   "SoundOnOff : True", "HelpPlayed : False", "ReviewRequested : False", "Nickname : "},
                  RecordLines("Easy", "0", "0", "-1", "0"),
                  RecordLines("Normal", "0", "0", "-1", "0"),
                  RecordLines("Hard", "0", "0", "-1", "0")}));
}

TEST_F(GameStatusTest, SaveLogsSettingsAndRecordsButNotFlagsOrNickname) {
  GameStatus status;
  status.Load();
  Apply(status, PlayedStatus());
  // Drops the lines written by Load, so the comparison sees those of Save alone.
  log_.Clear();
  status.Save();

  EXPECT_EQ(log_.Messages(), Join({{"******************* Save Setting *******************", "CurrentMapSize : Normal",
                                    "LightLevel : 2", "SoundOnOff : False"},
                                   RecordLines("Easy", "10", "7", "35.25", "600.5"),
                                   RecordLines("Normal", "4", "3", "83.456", "402"),
                                   RecordLines("Hard", "2", "0", "-1", "310.75")}));
}

TEST_F(GameStatusTest, SaveThenLoadGivesBackEverything) {
  SaveAsAnEarlierStart(PlayedStatus());

  EXPECT_EQ(LoadedFresh(), PlayedStatus());
  auto& store = Engine::Saves();
  // The lists run Easy, Normal, Hard, so index 1 of every list belongs to Normal: 4 plays, 3 wins,
  // best 83.456, total 402. Reordering them would give records of existing saves to the wrong
  // size.
  EXPECT_EQ(store.LoadIntList("PlayCount", {}), (std::vector<std::int32_t>{10, 4, 2}));
  EXPECT_EQ(store.LoadIntList("PlayWin", {}), (std::vector<std::int32_t>{7, 3, 0}));
  EXPECT_EQ(store.LoadFloatList("BestPlayTime", {}), (std::vector<float>{35.25f, 83.456f, -1.0f}));
  EXPECT_EQ(store.LoadFloatList("TotalPlayTime", {}), (std::vector<float>{600.5f, 402.0f, 310.75f}));
  // The fallback -1 differs from the expected 1 (Normal), so a missing key cannot pass.
  EXPECT_EQ(store.LoadInt("CurrentMapSize", -1), 1);
}

TEST_F(GameStatusTest, SaveSettingWritesOnlyLightLevelAndSound) {
  SaveAsAnEarlierStart(PlayedStatus());

  GameStatus changed;
  changed.Load();
  changed.SetLightLevel(0);
  changed.SetSoundOnOff(true);
  // From here to UpdateResult the changes stay in memory only. The win takes Hard from 2 plays to
  // 3 in this object, while the stored record must still say 2.
  changed.SetCurrentMapSize(MapSize::Hard);
  changed.SetHelpPlayed(false);
  changed.SetNickname("someone else");
  changed.UpdateResult(true);
  log_.Clear();
  changed.SaveSetting();
  EXPECT_TRUE(log_.Messages().empty());

  // Starts from the earlier save and replaces just the two settings, so any other value that
  // SaveSetting wrote shows up as a difference.
  StatusValues expected = PlayedStatus();
  expected.lightLevel = 0;
  expected.soundOnOff = true;
  EXPECT_EQ(LoadedFresh(), expected);
}

// A quit or pause before the first frame: the status holds no stored value
// yet, so it has nothing to save, not defaults.
TEST_F(GameStatusTest, SaveBeforeLoadWritesNothing) {
  SaveAsAnEarlierStart(PlayedStatus());
  // Closes the store the earlier start used, so the unloaded status meets it as a new run would.
  Engine::CloseSaves();
  log_.Clear();

  GameStatus early;
  early.SetLightLevel(0);
  early.Save();
  early.SaveSetting();
  // Two save calls, yet exactly one message is expected. The light level 0 set above must not
  // replace the stored 2 either.
  EXPECT_EQ(log_.Messages(), (Lines{"The status is not loaded yet; nothing to save"}));
  EXPECT_EQ(LoadedFresh(), PlayedStatus());
}

TEST_F(GameStatusTest, FailedSaveKeepsTheStatusAndTheNextSaveWritesIt) {
  // Saves go to a subfolder, so the test can remove it and leave the fixture's own folder in
  // place.
  Engine::SetSaveFolder(folder_ / "saves");
  GameStatus status;
  status.Load();
  Apply(status, PlayedStatus());
  std::filesystem::remove_all(folder_ / "saves");
  // A plain file under the folder's name blocks the save even for root, which folder permissions
  // would not stop.
  SaveStoreTesting::WriteBytes(folder_ / "saves", "a file where the folder should be");
  status.Save();
  EXPECT_EQ(ValuesOf(status), PlayedStatus());
  EXPECT_EQ(SaveStoreTesting::CountContaining(log_, "Cannot save to"), 1u);

  std::filesystem::remove(folder_ / "saves");
  // The same object saves again without a reload, so its values must have outlived the failed
  // attempt.
  status.Save();
  EXPECT_EQ(LoadedFresh(), PlayedStatus());
}

TEST_F(GameStatusTest, UpdateResultCountsPlaysAndKeepsTheBestTime) {
  GameStatus status;
  status.Load();
  status.SetCurrentMapSize(MapSize::Normal);
  float playTime = 0.0f;
  // The status asks this callback for the time, so setting playTime before UpdateResult decides
  // how long that play lasted. The lambda holds a reference, so playTime must live as long as
  // results are reported.
  status.SetPlayTimeSource([&playTime] { return playTime; });
  const auto play = [&](bool win, float seconds) {
    playTime = seconds;
    return status.UpdateResult(win);
  };

  // The best time is still -1 here, and 50 is not below it, so a first win has to count as a best
  // without a plain comparison.
  EXPECT_TRUE(play(true, 50.0f)) << "first win";
  EXPECT_EQ(status.GetMapRecord(MapSize::Normal), (Record{1, 1, 50.0f, 50.0f}));
  EXPECT_TRUE(play(true, 50.0f)) << "equal time is a new best";
  EXPECT_EQ(status.GetMapRecord(MapSize::Normal), (Record{2, 2, 50.0f, 100.0f}));
  EXPECT_FALSE(play(true, 60.0f)) << "slower win";
  EXPECT_EQ(status.GetMapRecord(MapSize::Normal), (Record{3, 3, 50.0f, 160.0f}));
  // A loss still adds a play and its time, 160 + 10 = 170, but leaves the wins at 3 and the best
  // at 50 although 10 is lower.
  EXPECT_FALSE(play(false, 10.0f)) << "a loss, even a fast one";
  EXPECT_EQ(status.GetMapRecord(MapSize::Normal), (Record{4, 3, 50.0f, 170.0f}));
  EXPECT_TRUE(play(true, 49.5f)) << "faster win";
  EXPECT_EQ(status.GetMapRecord(MapSize::Normal), (Record{5, 4, 49.5f, 219.5f}));

  EXPECT_EQ(status.GetMapRecord(MapSize::Easy), (Record{0, 0, -1.0f, 0.0f}));
  EXPECT_EQ(status.GetMapRecord(MapSize::Hard), (Record{0, 0, -1.0f, 0.0f}));
}

TEST_F(GameStatusTest, UpdateResultWithoutATimerCountsZeroSeconds) {
  GameStatus status;
  status.Load();
  status.SetCurrentMapSize(MapSize::Hard);
  EXPECT_FALSE(status.UpdateResult(false));
  // With no time source the win lasts 0 seconds. That is a valid best time and replaces -1.
  EXPECT_TRUE(status.UpdateResult(true));
  EXPECT_EQ(status.GetMapRecord(MapSize::Hard), (Record{2, 1, 0.0f, 0.0f}));
}

TEST(MapRecordTest, WinRateIsThePercentOfPlaysWon) {
  // No plays must give 0 and not 0 / 0, whose NaN would equal nothing. With plays, 3 wins of 4
  // give 75.
  EXPECT_EQ((Record{0, 0, -1.0f, 0.0f}).WinRate(), 0.0f);
  EXPECT_EQ((Record{4, 0, -1.0f, 9.0f}).WinRate(), 0.0f);
  EXPECT_EQ((Record{4, 3, 1.0f, 9.0f}).WinRate(), 75.0f);
  EXPECT_EQ((Record{7, 7, 1.0f, 9.0f}).WinRate(), 100.0f);
}

TEST_F(GameStatusTest, GetMapRecordOfNoMapTypeIsTheCurrentSizes) {
  GameStatus status;
  Apply(status, PlayedStatus());
  // The three records of PlayedStatus all differ, so an answer for the wrong size cannot match by
  // chance.
  for (const MapSize size : {MapSize::Easy, MapSize::Normal, MapSize::Hard}) {
    status.SetCurrentMapSize(size);
    EXPECT_EQ(status.GetMapRecord(MapSize::NoMapType), status.GetMapRecord(size)) << ToString(size);
  }
}

TEST_F(GameStatusTest, GetMapRecordOfAMissingSizeIsAllZeros) {
  GameStatus status;
  // Before Load there are no records at all. A missing record reads as a best time of 0, unlike
  // the -1 of a loaded size that has no win.
  EXPECT_EQ(status.GetMapRecord(MapSize::Hard), (Record{0, 0, 0.0f, 0.0f}));
  EXPECT_EQ(status.GetMapRecord(MapSize::NoMapType), (Record{0, 0, 0.0f, 0.0f}));
  status.Load();
  status.mapRecords.erase(MapSize::Normal);
  EXPECT_EQ(status.GetMapRecord(MapSize::Normal), (Record{0, 0, 0.0f, 0.0f}));
}

}  // namespace
