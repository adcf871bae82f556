// The settings window and the panels it leads to, through the real main scene.
#include "WindowsFlowSupport.h"
#include "engine/Application.h"
#include "engine/save/SaveStore.h"

namespace Orvel::MineSweeper::testing {
namespace {

using Record = GameStatus::MapRecord;

// The expected text is what a size without any plays shows: zero wins over zero plays still gives
// a rate of 0.00 %.
TEST_F(WindowsFlowTest, SettingsShowTheCurrentSizeForANewPlayerWithTheBoardHeld) {
  StartPlay();
  Step(0.5);
  OpenSettings();
  EXPECT_EQ(TextAt("Setting/StatisticText/Text"),
            "Play games: 0\nWin rate:  0.00 % \nBest Time: No Record \nTotal Play Time: 0h0m0s");
  EXPECT_TRUE(IsOn("Setting/TileSelect/Easy"));
  EXPECT_FALSE(IsOn("Setting/TileSelect/Normal"));
  EXPECT_FALSE(IsOn("Setting/TileSelect/Hard"));
  // Follows the level the status starts with instead of fixing one. Any level but 0 is looked for
  // on the Normal toggle, so the check fits a start level of 0 or 1.
  EXPECT_TRUE(IsOn(Status().LightLevel() == 0 ? "Setting/Brightness/Dim" : "Setting/Brightness/Normal"));
  EXPECT_EQ(IsOn("Setting/SoundToggle"), Status().SoundOnOff());
  EXPECT_TRUE(Map()->IsLockInput());
  // The clock is read after the window has opened, so exact equality after another second proves
  // that it stands still, not just that it runs slowly.
  const float time = Game()->PlayTimer()->Time();
  Step(1.0);
  EXPECT_EQ(Game()->PlayTimer()->Time(), time);
}

// The four values are plays, wins, best time and total time in seconds. Hundredths are cut, not
// rounded (83.456 gives 01:23:45), yet 59.9996 carries over to 01:00:00. A best of 999998.5 counts
// as no record, while 0 is a real one. Whole days drop out of the total: 90061 s is one day and
// 3661 s, shown as 1h1m1s, and 86400 s shows as 0h0m0s.
TEST_F(WindowsFlowTest, StatisticsOfTheRecordsAsTheWindowShowsThem) {
  const struct {
    Record record;
    const char* text;
  } cases[] = {
      {{3, 2, 83.456f, 250.5f}, "Play games: 3\nWin rate:  66.67 % \nBest Time: 01:23:45 \nTotal Play Time: 0h4m10s"},
      {{3, 1, 999998.5f, 90061.0f},
       "Play games: 3\nWin rate:  33.33 % \nBest Time: No Record \nTotal Play Time: 1h1m1s"},
      {{5, 5, 0.0f, 86400.0f}, "Play games: 5\nWin rate:  100.00 % \nBest Time: 00:00:00 \nTotal Play Time: 0h0m0s"},
      {{7, 1, 59.9996f, 3725.4f}, "Play games: 7\nWin rate:  14.29 % \nBest Time: 01:00:00 \nTotal Play Time: 1h2m5s"},
  };
  StartPlay();
  // The record is replaced while the window is closed, so each case is read from a fresh opening.
  for (const auto& c : cases) {
    Status().mapRecords[MapSize::Easy] = c.record;
    OpenSettings();
    EXPECT_EQ(TextAt("Setting/StatisticText/Text"), c.text);
    CloseSettings();
  }
}

// The board pointer and the scene name are taken before the window opens; finding both unchanged
// at the end shows that nothing was loaded again.
TEST_F(WindowsFlowTest, ClosingWithTheSameSizeResumesTheBoardAndGivesInputBackAThirdOfASecondLater) {
  StartPlay();
  MapManager* board = Map();
  const std::string scene = Game()->CurrentSceneName();
  OpenSettings();
  CloseSettings();
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Shown("Play"));
  EXPECT_FALSE(Shown("Setting"));
  EXPECT_FALSE(Shown("LoadingScreen"));
  // The clock runs again at the close itself, while the board still refuses input.
  EXPECT_TRUE(Game()->PlayTimer()->IsPlay());
  EXPECT_TRUE(board->IsLockInput());
  // Brackets the end of the lock: still held after 0.3 s, gone after 0.35 s.
  Step(0.3);
  EXPECT_TRUE(board->IsLockInput());
  Step(0.05);
  EXPECT_FALSE(board->IsLockInput());
  // A new board would be in place after two frames, as after a change of size, so the comparison
  // has to wait that long to mean anything.
  Frames(2);
  EXPECT_EQ(Map(), board);
  EXPECT_EQ(Game()->CurrentSceneName(), scene);
}

TEST_F(WindowsFlowTest, ChoosingAnotherSizeShowsItsRecordAndClosingLoadsItAndSaves) {
  StartPlay();
  // Worked out for the text below: 1 win in 4 plays is 25.00 %, 250 s is 04:10:00, and 1000 s is
  // 16 minutes and 40 seconds.
  Status().mapRecords[MapSize::Hard] = {4, 1, 250.0f, 1000.0f};
  OpenSettings();
  Click("UI/Setting/TileSelect/Hard");
  EXPECT_TRUE(IsOn("Setting/TileSelect/Hard"));
  EXPECT_FALSE(IsOn("Setting/TileSelect/Easy"));
  EXPECT_EQ(TextAt("Setting/StatisticText/Text"),
            "Play games: 4\nWin rate:  25.00 % \nBest Time: 04:10:00 \nTotal Play Time: 0h16m40s");
  EXPECT_EQ(Status().CurrentMapSize(), MapSize::Easy);  // nothing changes before the close

  CloseSettings();
  // The close stores the new size and stops the clock at once, but the board comes later: the
  // loading screen covers the gap until the two frames below have run.
  EXPECT_TRUE(Shown("LoadingScreen"));
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());
  EXPECT_EQ(Status().CurrentMapSize(), MapSize::Hard);
  Frames(2);
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->MapSize(), MapSize::Hard);
  EXPECT_EQ(Map()->Rows(), 17);
  EXPECT_EQ(Map()->Columns(), 11);
  EXPECT_FALSE(Shown("LoadingScreen"));

  // The close saved: a restart without a clean quit still has the new size.
  Boot(1080, 1920);
  Frames(1);  // the status loads on the first frame
  EXPECT_EQ(State()["status"]["CurrentMapSize"], "Hard");
  StartPlay();
  OpenSettings();
  EXPECT_TRUE(IsOn("Setting/TileSelect/Hard"));
}

// What counts is the size picked at the moment of closing, compared with the current one. The
// detour over Normal leaves no trace, so the play goes on as after a close without any pick.
TEST_F(WindowsFlowTest, AnotherSizeThenTheCurrentOneAgainContinuesTheSameBoard) {
  StartPlay();
  MapManager* board = Map();
  OpenSettings();
  Click("UI/Setting/TileSelect/Normal");
  Click("UI/Setting/TileSelect/Easy");
  EXPECT_EQ(TextAt("Setting/StatisticText/Text"),
            "Play games: 0\nWin rate:  0.00 % \nBest Time: No Record \nTotal Play Time: 0h0m0s");
  CloseSettings();
  EXPECT_FALSE(Shown("LoadingScreen"));
  EXPECT_TRUE(Game()->PlayTimer()->IsPlay());
  // Just past the third of a second for which a resumed board still refuses input.
  Step(0.35);
  EXPECT_FALSE(board->IsLockInput());
  EXPECT_EQ(Map(), board);
  EXPECT_EQ(Status().CurrentMapSize(), MapSize::Easy);
}

// The intensity is a quarter for each step above darkness: levels 0, 1 and 2 give 0.25, 0.5 and
// 0.75.
TEST_F(WindowsFlowTest, LightLevelsChangeTheLightAtOnce) {
  StartPlay();
  OpenSettings();
  // In this order each case asks for another level than the one before, so every check after the
  // first sees a real change. With Normal first, a player who starts on level 1 would pass without
  // the click doing anything.
  const struct {
    const char* toggle;
    int level;
    float intensity;
  } cases[] = {{"Bright", 2, 0.75f}, {"Dim", 0, 0.25f}, {"Normal", 1, 0.5f}};
  for (const auto& c : cases) {
    Click(std::string("UI/Setting/Brightness/") + c.toggle);
    EXPECT_EQ(Status().LightLevel(), c.level) << c.toggle;
    EXPECT_FLOAT_EQ(Game()->DirectionalLight()->Intensity(), c.intensity) << c.toggle;
  }
}

TEST_F(WindowsFlowTest, SoundSwitchedOnStartsTheMusicOfTheBoardSize) {
  StartPlayOn(MapSize::Normal);
  OpenSettings();
  // The toggle flips whatever it finds, so it is clicked only when sound is on. From either start
  // the test goes on with sound off.
  if (IsOn("Setting/SoundToggle")) Click("UI/Setting/SoundToggle");
  EXPECT_FALSE(Status().SoundOnOff());
  EXPECT_FALSE(AudioManager::Instance()->IsActive());
  EXPECT_FALSE(Music()->IsPlaying());

  Click("UI/Setting/SoundToggle");
  EXPECT_TRUE(Status().SoundOnOff());
  EXPECT_TRUE(AudioManager::Instance()->IsActive());
  EXPECT_TRUE(Music()->IsPlaying());
  // Playing alone is not enough: the clip has to be the one that belongs to the Normal board,
  // which was started before the sound went off.
  EXPECT_EQ(Music()->Clip(), MusicOf(MapSize::Normal));
}

TEST_F(WindowsFlowTest, TheReviewButtonOpensTheStorePageAndIsHiddenFromTheNextShowing) {
  StartPlay();
  OpenSettings();
  Click("UI/Setting/EtcIcon/ButtonReview");
  EXPECT_EQ(Engine::Application::LastOpenedURL(), storePageUrl_);
  EXPECT_TRUE(Status().ReviewRequested());
  // The request is already recorded, yet the button stays in the open window. Its visibility is
  // settled when the settings open, which is why it takes a close and another opening to see it
  // gone.
  EXPECT_TRUE(Shown("Setting/EtcIcon/ButtonReview"));
  CloseSettings();
  OpenSettings();
  EXPECT_FALSE(Shown("Setting/EtcIcon/ButtonReview"));
}

TEST_F(WindowsFlowTest, HelpFromSettingsStartsOnItsFirstPageAndReturnsToThePlay) {
  Step(2.0);
  // Enters by the title's touch because the first play then opens the guide, which the test needs
  // to leave on a page other than the first.
  Click("TouchScreen");
  Frames(2);
  ASSERT_EQ(Game()->State(), GameState::Help);
  // Three steps lead from step1 to step4. Without them the later check for step1 could not tell a
  // guide that starts over from one that stays where it was.
  for (int i = 0; i < 3; ++i) Click("UI/Help/Guide/NextButton");
  Click("UI/Help/CloseButton");  // the first guide closed on its last page
  ASSERT_EQ(Game()->State(), GameState::Play);

  OpenSettings();
  Click("UI/Setting/HelpButton");
  EXPECT_EQ(Game()->State(), GameState::Help);
  EXPECT_TRUE(Shown("Help/Guide/Background/step1"));
  EXPECT_FALSE(Shown("Help/Guide/Background/step4"));
  // The first page has nothing before it, so only the button forward is shown.
  EXPECT_FALSE(Shown("Help/Guide/PreButton"));
  EXPECT_TRUE(Shown("Help/Guide/NextButton"));
  EXPECT_TRUE(Map()->IsLockInput());
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());

  Click("UI/Help/CloseButton");
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Shown("Play"));
  EXPECT_FALSE(Shown("Setting"));
  // Closing the help leads past the settings straight into the play and frees the board at once,
  // without the delay that follows a close of the settings.
  EXPECT_FALSE(Map()->IsLockInput());
  const float time = Game()->PlayTimer()->Time();
  Step(0.5);
  // Half a second is stepped but only 0.4 s is asked for, which leaves room for the frame lengths.
  EXPECT_GT(Game()->PlayTimer()->Time(), time + 0.4f);
}

// Easy has wins, Hard has plays without a win, and Normal has no record set. The last two both
// read "No Record" and 0.00 %, and differ only in their plays. Easy's 75.123 s is cut to 01:15:12,
// and 2 wins in 3 plays give 66.67 %.
TEST_F(WindowsFlowTest, RankingFromSettingsShowsEverySizeAndClosesBackToSettings) {
  StartPlay();
  Status().mapRecords[MapSize::Easy] = {3, 2, 75.123f, 300.0f};
  Status().mapRecords[MapSize::Hard] = {2, 0, -1.0f, 900.0f};
  OpenSettings();
  Click("UI/Setting/EtcIcon/ButtonRanking");
  EXPECT_EQ(Game()->State(), GameState::Ranking);
  EXPECT_TRUE(Shown("Ranking"));
  EXPECT_FALSE(Shown("Setting"));
  const struct {
    const char* size;
    const char *best, *plays, *wins, *rate;
  } rows[] = {{"Easy", "01:15:12", "3", "2", "66.67 %"},
              {"Normal", "No Record", "0", "0", "0.00 %"},
              {"Hard", "No Record", "2", "0", "0.00 %"}};
  for (const auto& r : rows) {
    const std::string card = std::string("Ranking/Window/") + r.size;
    EXPECT_EQ(TextAt(card + "/Best/Value"), r.best) << r.size;
    EXPECT_EQ(TextAt(card + "/Plays/Value"), r.plays) << r.size;
    EXPECT_EQ(TextAt(card + "/Wins/Value"), r.wins) << r.size;
    EXPECT_EQ(TextAt(card + "/Rate/Value"), r.rate) << r.size;
  }
  Click("UI/Ranking/CloseButton");
  EXPECT_EQ(Game()->State(), GameState::Setting);
  EXPECT_TRUE(Shown("Setting"));
  EXPECT_FALSE(Shown("Ranking"));
  // Coming back from the ranking must not lose the way on: this close still resumes the held play.
  CloseSettings();
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Game()->PlayTimer()->IsPlay());
}

// The visit leaves the settings and returns to them, and that return must not reset the toggles to
// the current size, which is still Easy until the close.
TEST_F(WindowsFlowTest, APickedSizeSurvivesAVisitToRankingOrAwards) {
  const struct {
    const char *open, *close;
  } visits[] = {{"UI/Setting/EtcIcon/ButtonRanking", "UI/Ranking/CloseButton"},
                {"UI/Setting/EtcIcon/ButtonAchievement", "UI/Achievement/CloseButton"}};
  for (const auto& visit : visits) {
    SCOPED_TRACE(visit.open);
    Boot(1080, 1920);
    StartPlay();
    Status().mapRecords[MapSize::Hard] = {4, 1, 250.0f, 1000.0f};
    OpenSettings();
    Click("UI/Setting/TileSelect/Hard");
    Click(visit.open);
    Click(visit.close);
    ASSERT_EQ(Game()->State(), GameState::Setting);
    EXPECT_TRUE(IsOn("Setting/TileSelect/Hard"));
    EXPECT_FALSE(IsOn("Setting/TileSelect/Easy"));
    EXPECT_EQ(TextAt("Setting/StatisticText/Text"),
              "Play games: 4\nWin rate:  25.00 % \nBest Time: 04:10:00 \nTotal Play Time: 0h16m40s");
    CloseSettings();
    Frames(2);
    ASSERT_NE(Map(), nullptr);
    EXPECT_EQ(Map()->MapSize(), MapSize::Hard);
    // A later showing loads the saved size again.
    OpenSettings();
    EXPECT_TRUE(IsOn("Setting/TileSelect/Hard"));
    // Picks Easy again to check the way back. The close also saves it, and since a boot keeps the
    // save, the next visit starts on Easy too, where picking Hard is a change again.
    Click("UI/Setting/TileSelect/Easy");
    CloseSettings();
    Frames(2);
    OpenSettings();
    EXPECT_TRUE(IsOn("Setting/TileSelect/Easy"));
  }
}

TEST_F(WindowsFlowTest, AwardsFromSettingsShowWhatTheRecordsEarnAndCloseBackToSettings) {
  StartPlay();
  // Only Easy gets a record: 12 plays, 11 wins and a best of 45 s. The four true entries in the
  // table below have to agree with the "4 / 8" of the summary.
  Status().mapRecords[MapSize::Easy] = {12, 11, 45.0f, 900.0f};
  OpenSettings();
  Click("UI/Setting/EtcIcon/ButtonAchievement");
  EXPECT_EQ(Game()->State(), GameState::Achievement);
  EXPECT_EQ(TextAt("Achievement/Window/Summary"), "4 / 8 earned");
  const bool earned[] = {true, false, false, true, true, false, false, true};
  for (int i = 0; i < 8; ++i) {
    const std::string row = "Achievement/Window/List/Row" + std::to_string(i);
    // Each row shows exactly one of its two marks, so both are checked; a row with both or neither
    // fails.
    EXPECT_EQ(Shown(row + "/Check"), earned[i]) << TextAt(row + "/Title");
    EXPECT_EQ(Shown(row + "/Open"), !earned[i]) << TextAt(row + "/Title");
  }
  EXPECT_EQ(TextAt("Achievement/Window/List/Row0/Title"), "First win on Easy");
  Click("UI/Achievement/CloseButton");
  EXPECT_EQ(Game()->State(), GameState::Setting);
  EXPECT_TRUE(Shown("Setting"));
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
