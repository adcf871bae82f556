// The result windows, the review popup and the ranking reached from a result,
// through the real main scene.
#include "WindowsFlowSupport.h"
#include "engine/Application.h"
#include "ui/Format.h"
#include "ui/ResultWindowControl.h"

namespace Orvel::MineSweeper::testing {
namespace {

TEST_F(WindowsFlowTest, TheResultWindowComesTwoSecondsAfterTheEndWithThePlayFigures) {
  StartPlay();
  // Lets the clock run so that the time compared below is not zero.
  Step(1.5);
  FlagMines(3);
  // Ends the play directly, without opening the board; the argument names the window that will
  // come up.
  Game()->FinishPlay("ClearWindow");
  // Read before any further step, so a clock still running after the end would make the window's
  // time differ.
  const float playTime = Game()->PlayTimer()->Time();
  // 1.9 s and then 0.15 s put the checks on either side of the two-second delay, at 1.9 and 2.05.
  Step(1.9);
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_FALSE(Shown("Result"));
  Step(0.15);
  ASSERT_EQ(Game()->State(), GameState::Result);
  EXPECT_TRUE(Shown("Result/ClearWindow"));
  EXPECT_FALSE(Shown("Result/FailWindow"));
  EXPECT_EQ(TextAt("Result/ClearWindow/Window/TileSize"), "Easy");
  EXPECT_EQ(TextAt("Result/ClearWindow/Window/Time"), TimeText(playTime));
  EXPECT_EQ(TextAt("Result/ClearWindow/Window/BombDisposal"), "3 / " + std::to_string(Map()->NoMines()));
  EXPECT_TRUE(Shown("Result/ClearWindow/Window/BestRecord"));  // the first win is a best time
  EXPECT_FALSE(Shown("Result/ClearWindow/ReviewRequest"));

  // A loss on Easy replays at once.
  Click("UI/Result/ClearWindow/Window/ReplayButton");
  Frames(2);
  ASSERT_EQ(Game()->State(), GameState::Play);
  FinishAndWaitForResult("FailWindow");
  EXPECT_TRUE(Shown("Result/FailWindow"));
  EXPECT_FALSE(Shown("Result/ClearWindow"));
  EXPECT_FALSE(Shown("Result/FailWindow/Window/BestRecord"));
  // The replay brought a fresh board, so the three flags of the first play must not be counted
  // here.
  EXPECT_EQ(TextAt("Result/FailWindow/Window/BombDisposal"), "0 / " + std::to_string(Map()->NoMines()));
  Click("UI/Result/FailWindow/Window/ReplayButton");
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_FALSE(Status().ReviewRequested());
}

TEST_F(WindowsFlowTest, TheFirstNormalWinAsksForAReviewOnceAndLaterPlaysOn) {
  StartPlayOn(MapSize::Normal);
  FinishAndWaitForResult("ClearWindow");
  // Kept to tell afterwards whether the click replaced the board.
  MapManager* board = Map();
  Click("UI/Result/ClearWindow/Window/ReplayButton");
  EXPECT_TRUE(Status().ReviewRequested());
  EXPECT_TRUE(Shown("Result/ClearWindow/ReviewRequest"));
  EXPECT_EQ(Game()->State(), GameState::Result);
  // Two frames are what a replay takes elsewhere in these tests, so one started by mistake would
  // show as another map.
  Frames(2);
  EXPECT_EQ(Map(), board);  // not replayed

  Click("UI/Result/ClearWindow/ReviewRequest/CloseButton");
  // Closing the popup carries out the replay that the first click held back.
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play);
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->MapSize(), MapSize::Normal);

  // The next Normal win replays at once, and its window shows no popup.
  FinishAndWaitForResult("ClearWindow");
  EXPECT_FALSE(Shown("Result/ClearWindow/ReviewRequest"));
  Click("UI/Result/ClearWindow/Window/ReplayButton");
  // Checked before any frame runs, because the popup, when due, is already open right after the
  // click, as above.
  EXPECT_FALSE(Shown("Result/ClearWindow/ReviewRequest"));
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play);
}

TEST_F(WindowsFlowTest, AFirstWinOnEasyOrHardAsksForNothing) {
  for (MapSize size : {MapSize::Easy, MapSize::Hard}) {
    StartPlayOn(size);
    FinishAndWaitForResult("ClearWindow");
    Click("UI/Result/ClearWindow/Window/ReplayButton");
    EXPECT_FALSE(Shown("Result/ClearWindow/ReviewRequest")) << ToString(size);
    Frames(2);
    EXPECT_EQ(Game()->State(), GameState::Play) << ToString(size);
    EXPECT_FALSE(Status().ReviewRequested()) << ToString(size);
    // StartPlayOn begins at the title, so the game restarts before the next size.
    Restart();
  }
}

TEST_F(WindowsFlowTest, TheReviewRequestOpensTheStorePageAndGoesBackToTheTitle) {
  StartPlayOn(MapSize::Normal);
  FinishAndWaitForResult("ClearWindow");
  Click("UI/Result/ClearWindow/Window/ReplayButton");
  ASSERT_TRUE(Shown("Result/ClearWindow/ReviewRequest"));
  Click("UI/Result/ClearWindow/ReviewRequest/RequestButton");
  EXPECT_EQ(Engine::Application::LastOpenedURL(), storePageUrl_);
  EXPECT_EQ(Game()->State(), GameState::Title);
  EXPECT_TRUE(Shown("Title"));
  EXPECT_FALSE(Shown("Result"));
  Frames(2);
  EXPECT_EQ(Map(), nullptr);
  EXPECT_TRUE(Game()->CurrentSceneName().empty());
  // Asked once per installation: the flag survives a restart.
  Restart();
  Frames(1);  // the status loads on the first frame
  EXPECT_TRUE(State()["status"]["ReviewRequested"].get<bool>());
}

// A build with no store page has nowhere to send a rating: no "Rate us" in
// the settings, and the first Normal win replays like any other.
TEST_F(WindowsFlowTest, ABuildWithoutAStorePageNeverAsksForAReview) {
  storePageUrl_.clear();
  Restart();
  StartPlayOn(MapSize::Normal);
  OpenSettings();
  EXPECT_FALSE(Shown("Setting/EtcIcon/ButtonReview"));
  EXPECT_TRUE(Shown("Setting/EtcIcon/ButtonRanking"));
  EXPECT_LT(UiObject("Setting/EtcIcon/ButtonRanking")->GetComponent<Engine::RectTransform>()->AnchoredPosition().x, 0)
      << "the row closes up over the missing button";
  CloseSettings();
  Step(0.5);
  FinishAndWaitForResult("ClearWindow");
  Click("UI/Result/ClearWindow/Window/ReplayButton");
  EXPECT_FALSE(Shown("Result/ClearWindow/ReviewRequest"));
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_FALSE(Status().ReviewRequested());
  EXPECT_TRUE(backend_->OpenedUrls().empty());
}

// The title's touch, Replay and the settings' close with a new size ask for a
// board; preparing its play stops every effect, that action's sound included,
// so nothing of the screen before plays on under the new board.
TEST_F(WindowsFlowTest, PreparingAPlayStopsEveryEffect) {
  Step(2.0);
  Click("TouchScreen");
  ASSERT_EQ(Sounding("title_start").size(), 1u) << State()["audio"].dump();
  Frames(2);
  ASSERT_NE(Map(), nullptr);
  EXPECT_TRUE(Sounding("title_start").empty()) << State()["audio"].dump();
  if (Game()->State() == GameState::Help) Click("UI/Help/CloseButton");

  FinishAndWaitForResult("FailWindow");
  ASSERT_EQ(Sounding("fail").size(), 1u);
  Click("UI/Result/FailWindow/Window/ReplayButton");
  Frames(2);
  ASSERT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Sounding("button").empty()) << State()["audio"].dump();
  EXPECT_TRUE(Sounding("fail").empty()) << "the loss sound outlived the new board's set-up";

  OpenSettings();
  Click("UI/Setting/TileSelect/Hard");
  CloseSettings();
  Frames(2);
  ASSERT_EQ(Map()->MapSize(), MapSize::Hard);
  EXPECT_TRUE(Sounding("button").empty()) << State()["audio"].dump();
  EXPECT_FALSE(Sounding("bgm_2").empty()) << "the new board's music plays";
}

TEST_F(WindowsFlowTest, RankingFromTheResultClosesBackToTheSameResult) {
  StartPlay();
  FinishAndWaitForResult("FailWindow");
  Click("UI/Result/ButtonRanking");
  EXPECT_EQ(Game()->State(), GameState::Ranking);
  // A loss counts as a play but adds no win and no best time.
  EXPECT_EQ(TextAt("Ranking/Window/Easy/Plays/Value"), "1");
  EXPECT_EQ(TextAt("Ranking/Window/Easy/Wins/Value"), "0");
  EXPECT_EQ(TextAt("Ranking/Window/Easy/Best/Value"), "No Record");
  Click("UI/Ranking/CloseButton");
  EXPECT_EQ(Game()->State(), GameState::Result);
  EXPECT_TRUE(Shown("Result/FailWindow"));
  EXPECT_FALSE(Shown("Result/ClearWindow"));
  // Returning from the ranking must not start the clock of a finished play again.
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());

  // Opened from settings once before does not change where a later result's ranking returns.
  Click("UI/Result/FailWindow/Window/ReplayButton");
  Frames(2);
  OpenSettings();
  Click("UI/Setting/EtcIcon/ButtonRanking");
  Click("UI/Ranking/CloseButton");
  // This ranking was opened from the settings and closes back to them, so they still need closing
  // before the same play can go on.
  CloseSettings();
  FinishAndWaitForResult("ClearWindow");
  Click("UI/Result/ButtonRanking");
  // The loss before it left the wins at 0, so this win makes 1.
  EXPECT_EQ(TextAt("Ranking/Window/Easy/Wins/Value"), "1");
  Click("UI/Ranking/CloseButton");
  EXPECT_EQ(Game()->State(), GameState::Result);
  EXPECT_TRUE(Shown("Result/ClearWindow"));
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
