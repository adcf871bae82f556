// Title, first play, opening, flags, win, result and replay through the real scenes.
#include <set>

#include "FlowFixture.h"
#include "audio/AudioManager.h"
#include "engine/Application.h"
#include "engine/Widgets.h"
#include "engine/draw/Render.h"
#include "ui/Format.h"

namespace Orvel::MineSweeper::testing {
namespace {

bool HasPanel(const nlohmann::json& state, const std::string& panel) {
  for (auto& p : state["panels"])
    if (p == panel) return true;
  return false;
}

// Safe tiles of the loaded board in board order.
std::vector<std::pair<int, int>> SafeCells(const nlohmann::json& state) {
  std::vector<std::pair<int, int>> cells;
  for (auto& t : state["board"]["tiles"])
    if (t["code"].get<int>() < 9) cells.emplace_back(t["row"].get<int>(), t["column"].get<int>());
  return cells;
}

TEST_F(FlowTest, TitleFadesInThenTheTouchScreenStartsPlay) {
  Frames(1);
  auto state = State();
  EXPECT_EQ(state["state"], "Title");
  EXPECT_EQ(state["panels"], nlohmann::json::array({"Title"}));
  // The touch screen waits for the 1.5 s fade of the prompt.
  EXPECT_FALSE(Send(R"({"cmd":"click","object":"TouchScreen"})")["ok"].get<bool>());
  Step(1.6);
  Click("TouchScreen");
  state = State();
  EXPECT_TRUE(HasPanel(state, "LoadingScreen"));
  Frames(2);
  state = State();
  EXPECT_FALSE(HasPanel(state, "LoadingScreen"));
  ASSERT_TRUE(state.contains("board"));
  EXPECT_EQ(state["board"]["rows"], 11);
  EXPECT_EQ(state["board"]["columns"], 7);
}

TEST_F(FlowTest, FirstPlayOpensTheGuideOverTheBoardWithTheTimerPaused) {
  Step(2.0);
  Click("TouchScreen");
  Frames(2);
  auto state = State();
  EXPECT_EQ(state["state"], "Help");
  EXPECT_TRUE(HasPanel(state, "Help"));
  EXPECT_TRUE(state.contains("board"));
  EXPECT_TRUE(state["status"]["HelpPlayed"].get<bool>());
  const float before = Game()->PlayTimer()->Time();
  Step(1.0);
  EXPECT_EQ(Game()->PlayTimer()->Time(), before);
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());
}

class CloseGuideFromPage : public FlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloseGuideFromPage, ResumesThePlay) {
  Step(2.0);
  Click("TouchScreen");
  Frames(2);
  ASSERT_EQ(Game()->State(), GameState::Help);
  for (int i = 0; i < GetParam(); ++i) Click("UI/Help/Guide/NextButton");
  Click("UI/Help/CloseButton");
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Game()->PlayTimer()->IsPlay());
  EXPECT_TRUE(HasPanel(State(), "Play"));
  Step(0.5);
  EXPECT_GT(Game()->PlayTimer()->Time(), 0.4f);
}

INSTANTIATE_TEST_SUITE_P(Pages, CloseGuideFromPage, ::testing::Values(0, 1, 2, 3));

// A window waits for input while nothing moves; the press that ends the wait
// counts from itself: no gauge at once, the flag about 0.5 s after the press.
TEST_F(FlowTest, AHoldThatEndsAnIdleWaitCountsFromThePress) {
  StartPlay();
  Tile* target = LastMine();
  ASSERT_NE(target, nullptr);
  Engine::GameObject* gauge = Ui()->Panel(GameState::Play)->FindChild("FlagInstall");
  Engine::FrameEvents press;
  press.pointer.push_back(
      {Engine::PointerAction::Down, Engine::PointerButton::Primary, ScreenOf(target->Row(), target->Column())});
  press.idleSeconds = 0.3;
  Engine::World::Get().Frame(kStep + press.idleSeconds, press);
  Frames(2);
  EXPECT_FALSE(gauge->ActiveSelf()) << "the wait before the press is not held time";
  Step(0.1);
  EXPECT_TRUE(gauge->ActiveSelf());
  Step(0.3);
  EXPECT_FALSE(target->HasFlag());
  Step(0.15);
  EXPECT_TRUE(target->HasFlag());
}

// Above 100 Hz some frames leave the hundredths as they were; they draw
// nothing, yet the clock's next change is a frame away: the engine must not wait.
TEST_F(FlowTest, ARunningClockKeepsFramesComingOnAFastDisplay) {
  StartPlay();
  ASSERT_TRUE(Game()->PlayTimer()->IsPlay());
  Engine::World& world = Engine::World::Get();
  int skipped = 0;
  for (int i = 0; i < 30; ++i) {
    const int64_t before = world.Frames().skipped;
    world.Frame(1.0 / 144.0, {});
    if (world.Frames().skipped == before) continue;
    ++skipped;
    EXPECT_EQ(backend_->LastMayWait(), 0.0) << "frame " << i;
  }
  EXPECT_GT(skipped, 0);
}

TEST_F(FlowTest, LaterPlaysShowNoGuide) {
  StartPlay();
  Restart();
  Step(2.0);
  Click("TouchScreen");
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play);
}

TEST_F(FlowTest, TapOpensAndHoldTogglesTheFlagThroughTheRealRayCast) {
  StartPlay();
  auto state = State();
  // A closed tile that is not a mine, so the tap does not end the play.
  auto cells = SafeCells(state);
  ASSERT_FALSE(cells.empty());
  auto [r, c] = cells.back();
  Tap(r, c);
  EXPECT_TRUE(Map()->Tiles()[r * Map()->Columns() + c]->IsDestroyed());

  // Hold a mine (no cascade can open it): the gauge after 0.1 s, the flag about 0.5 s after the press.
  Tile* target = LastMine();
  ASSERT_NE(target, nullptr);
  const int minesLeft = Ui()->NoPredictMines();
  Pointer("down", ScreenOf(target->Row(), target->Column()));
  Step(0.05);
  EXPECT_FALSE(Ui()->Panel(GameState::Play)->FindChild("FlagInstall")->ActiveSelf());
  Step(0.1);
  EXPECT_TRUE(Ui()->Panel(GameState::Play)->FindChild("FlagInstall")->ActiveSelf());
  Step(0.45);
  EXPECT_TRUE(target->HasFlag());
  EXPECT_EQ(Ui()->NoPredictMines(), minesLeft - 1);
  EXPECT_FALSE(Ui()->Panel(GameState::Play)->FindChild("FlagInstall")->ActiveSelf());
  Pointer("up", ScreenOf(target->Row(), target->Column()));
  Frames(1);
  EXPECT_FALSE(target->IsDestroyed());
}

TEST_F(FlowTest, WinningShowsTheResultTwoSecondsLaterAndReplayLoadsAFreshBoard) {
  StartPlay();
  for (auto [r, c] : SafeCells(State())) {
    if (Map()->Tiles()[r * Map()->Columns() + c]->IsDestroyed()) continue;
    Tap(r, c);
  }
  // The clear check runs every 0.33 s.
  for (int i = 0; i < 21 && Map()->GetMapState() == MapState::Playing; ++i) Frames(1);
  EXPECT_EQ(Map()->GetMapState(), MapState::Clear);
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());
  Step(1.95);
  EXPECT_EQ(Game()->State(), GameState::Play);
  Step(0.1);
  auto state = State();
  EXPECT_EQ(state["state"], "Result");
  EXPECT_EQ(state["labels"]["UI/Result/ClearWindow/Window/TileSize"], "Easy");
  EXPECT_EQ(state["labels"]["UI/Result/ClearWindow/Window/BombDisposal"], "10 / 10");
  EXPECT_TRUE(state["labels"].contains("UI/Result/ClearWindow/Window/Time"));
  EXPECT_TRUE(Ui()->Panel(GameState::Result)->FindChild("ClearWindow/Window/BestRecord")->ActiveSelf());
  EXPECT_EQ(state["status"]["records"]["Easy"]["playWin"], 1);
  EXPECT_EQ(state["status"]["records"]["Easy"]["playCount"], 1);

  Click("UI/Result/ClearWindow/Window/ReplayButton");
  Frames(2);
  state = State();
  EXPECT_EQ(state["state"], "Play");
  const std::string scene = state["board"]["scene"];
  EXPECT_EQ(scene.rfind("Map_7X11_", 0), 0u);
  // The previous board is gone: exactly one board scene is loaded.
  int boards = 0;
  for (Engine::Scene* s : Engine::World::Get().LoadedScenes()) boards += s->Name().rfind("Map_", 0) == 0;
  EXPECT_EQ(boards, 1);
}

TEST_F(FlowTest, LoadMapOfNoBoardSizeChangesNothing) {
  StartPlay();
  const std::string scene = Game()->CurrentSceneName();
  Game()->LoadMap(MapSize::NoMapType);
  EXPECT_FALSE(Ui()->LoadingScreen()->ActiveSelf());
  EXPECT_EQ(Game()->CurrentSceneName(), scene);
  EXPECT_EQ(Game()->GameStatus()->CurrentMapSize(), MapSize::Easy);
  Frames(2);
  EXPECT_EQ(Game()->CurrentSceneName(), scene);
}

// Only the two result windows end a play: a mistyped name is not a loss.
TEST_F(FlowTest, FinishPlayByAnUnknownWindowNameEndsNothing) {
  StartPlay();
  const GameStatus::MapRecord before = Game()->GameStatus()->GetMapRecord(MapSize::Easy);
  for (const char* name : {"", "failwindow", "ResultWindow"}) Game()->FinishPlay(name);
  Step(2.5);
  EXPECT_EQ(Game()->GameStatus()->GetMapRecord(MapSize::Easy), before);
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Game()->PlayTimer()->IsPlay());

  Game()->FinishPlay("FailWindow");
  EXPECT_EQ(Game()->GameStatus()->GetMapRecord(MapSize::Easy).playCount, before.playCount + 1);
}

TEST_F(FlowTest, PauseSavesTheStatus) {
  StartPlay();
  Send(R"({"cmd":"pause"})");
  Engine::CloseSaves();
  EXPECT_TRUE(Engine::Saves().LoadBool("HelpPlayed", false));
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing

namespace Orvel::MineSweeper::testing {
namespace {

TEST_F(FlowTest, NothingHappensAfterTheQuitThatSavedTheStatus) {
  StartPlay();
  Tile* mine = LastMine();
  ASSERT_NE(mine, nullptr);
  // A tap on a mine and the quit arrive in the same frame.
  const glm::vec2 p = ScreenOf(mine->Row(), mine->Column());
  Pointer("down", p);
  Pointer("up", p);
  Send(R"({"cmd":"quit"})");
  Engine::CloseSaves();
  const auto saved = Engine::Saves().LoadIntList("PlayCount", {});
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0], Game()->GameStatus()->GetMapRecord(MapSize::Easy).playCount);
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing

namespace Orvel::MineSweeper::testing {
namespace {

TEST_F(FlowTest, ANewBoardDropsTheResultOfThePlayItReplaces) {
  StartPlay();
  TapAMine();
  // Within the two seconds before the result, the player picks another size.
  Click("UI/Play/Setup");
  Click("UI/Setting/TileSelect/Normal");
  Click("UI/Setting/ButtonClose");
  Step(2.5);
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_EQ(Map()->MapSize(), MapSize::Normal);
  EXPECT_EQ(Map()->GetMapState(), MapState::Playing);
  EXPECT_EQ(Game()->GameStatus()->GetMapRecord(MapSize::Easy).playCount, 1);
  // The fade-out of the lost play ended with it: the new board's music plays at its own volume.
  const auto music = Sounding("bgm_1");
  ASSERT_EQ(music.size(), 1u) << State()["audio"].dump();
  EXPECT_FLOAT_EQ(music[0]["volume"].get<float>(), AudioManager::Instance()->Resource().bgmClips[1].volume);
  EXPECT_TRUE(music[0]["loop"].get<bool>());
  EXPECT_GT(music[0]["time"].get<double>(), 2.0);
}

TEST_F(FlowTest, ALostBoardStaysLockedWhenTheSettingsWindowClosesOverIt) {
  StartPlay();
  TapAMine();
  // Open and close the settings before the result window comes.
  Click("UI/Play/Setup");
  Click("UI/Setting/ButtonClose");
  Step(0.5);  // past the third of a second after which a playing board takes input again
  EXPECT_TRUE(Map()->IsLockInput());

  Tile* closed = nullptr;
  for (Tile* t : Map()->Tiles())
    if (!t->IsMine() && !t->IsDestroyed()) closed = t;
  ASSERT_NE(closed, nullptr);
  const int minesLeft = Ui()->NoPredictMines();
  Tap(closed->Row(), closed->Column());
  EXPECT_FALSE(closed->IsDestroyed()) << "a tap opened a tile of the lost board";
  const glm::vec2 p = ScreenOf(closed->Row(), closed->Column());
  Pointer("down", p);
  Step(0.6);  // longer than a flag's hold
  Pointer("up", p);
  Frames(1);
  EXPECT_FALSE(closed->HasFlag()) << "a hold flagged a tile of the lost board";
  EXPECT_EQ(Ui()->NoPredictMines(), minesLeft);
  EXPECT_EQ(Map()->GetMapState(), MapState::Fail);
  Step(1.0);
  EXPECT_EQ(Game()->State(), GameState::Result);
}

// A window closed over a won or lost board, before its result comes up,
// leaves the time where the play ended.
class FinishedBoardTimer : public FlowTest, public ::testing::WithParamInterface<MapState> {
 protected:
  void Finish() {
    if (GetParam() == MapState::Fail) return TapAMine();
    for (auto [r, c] : SafeCells(State()))
      if (!Map()->Tiles()[r * Map()->Columns() + c]->IsDestroyed()) Tap(r, c);
    for (int i = 0; i < 21 && Map()->GetMapState() == MapState::Playing; ++i) Frames(1);
    ASSERT_EQ(Map()->GetMapState(), MapState::Clear);
  }
};

TEST_P(FinishedBoardTimer, StaysStoppedWhenTheSettingsOrTheHelpCloseOverTheBoard) {
  StartPlay();
  Finish();
  const float ended = Game()->PlayTimer()->Time();
  const std::string shown = TimeText(ended);
  const auto timeLabel = [&] { return State()["labels"]["UI/Play/PlayTime/Text"]; };

  Click("UI/Play/Setup");
  Click("UI/Setting/ButtonClose");
  Step(0.4);
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());
  EXPECT_EQ(Game()->PlayTimer()->Time(), ended);
  EXPECT_EQ(timeLabel(), shown);

  Click("UI/Play/Setup");
  Click("UI/Setting/HelpButton");
  Click("UI/Help/CloseButton");
  Step(0.4);
  EXPECT_FALSE(Game()->PlayTimer()->IsPlay());
  EXPECT_EQ(Game()->PlayTimer()->Time(), ended);
  EXPECT_EQ(timeLabel(), shown);

  Step(1.2);
  ASSERT_EQ(Game()->State(), GameState::Result);
  EXPECT_EQ(Game()->PlayTimer()->Time(), ended);
}

INSTANTIATE_TEST_SUITE_P(Ended, FinishedBoardTimer, ::testing::Values(MapState::Clear, MapState::Fail),
                         [](const auto& info) { return info.param == MapState::Clear ? "Won" : "Lost"; });

TEST_F(FlowTest, TheStateTellsWhatIsSounding) {
  Step(1.0);
  const float trackVolume = AudioManager::Instance()->Resource().bgmClips[0].volume;
  auto music = Sounding("bgm_0");
  ASSERT_EQ(music.size(), 1u) << State()["audio"].dump();
  EXPECT_TRUE(music[0]["loop"].get<bool>());
  EXPECT_FLOAT_EQ(music[0]["volume"].get<float>(), trackVolume);
  EXPECT_NEAR(music[0]["time"].get<double>(), 1.0, 0.02);
  EXPECT_EQ(State()["audio"].size(), 1u);  // nothing else sounds on the title

  StartPlay();
  Game()->FinishPlay("FailWindow");
  Step(1.0);  // halfway through the fade-out: start x (1 - 0.5^3)
  music = Sounding("bgm_0");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_NEAR(music[0]["volume"].get<float>(), trackVolume * 0.875f, 0.01f);
  Step(1.05);
  EXPECT_TRUE(Sounding("bgm_0").empty());
  const auto loss = Sounding("fail");
  ASSERT_EQ(loss.size(), 1u);
  EXPECT_FALSE(loss[0]["loop"].get<bool>());

  AudioManager::Instance()->SetActive(false);
  EXPECT_TRUE(State()["audio"].empty());
}

// The gauge sits on the held tile whether or not the safe area moves the play panel.
TEST_F(FlowTest, TheFlagGaugeSitsOnTheHeldTileWithAnySafeArea) {
  const Engine::Rect safeAreas[] = {{0, 0, 1080, 1920}, {0, 120, 1080, 1800}};
  for (const Engine::Rect& safeArea : safeAreas) {
    SCOPED_TRACE(::testing::Message() << "safe area y " << safeArea.y);
    Boot(1080, 1920, 7, safeArea);
    StartPlay();
    Tile* tile = LastMine();  // no cascade can open it
    ASSERT_NE(tile, nullptr);
    const glm::vec2 p = ScreenOf(tile->Row(), tile->Column());
    Pointer("down", p);
    Step(0.2);
    Engine::GameObject* gauge = Ui()->Panel(GameState::Play)->FindChild("FlagInstall");
    ASSERT_TRUE(gauge->ActiveSelf());
    const Engine::Rect ring = gauge->GetComponent<Engine::RectTransform>()->ScreenRect();
    const glm::vec3 held = Engine::Camera::Main()->WorldToScreenPoint(tile->GetTransform().Position());
    EXPECT_NEAR(ring.x + ring.width * 0.5f, held.x, 1.0f);
    EXPECT_NEAR(ring.y + ring.height * 0.5f, held.y, 1.0f);
    Pointer("up", p);
    Frames(1);
  }
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
