// Touch input through the real pointer path: the headless backend's queued
// events, the frame loop, the camera's ray and the physics ray cast.
#include "BoardTestSupport.h"

namespace Orvel::MineSweeper::testing {
namespace {

TEST_F(BoardTest, ShortTapOpensTheTileUnderThePointer) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}});
  Tile& number = At(1, 1);
  Tap(number);
  EXPECT_TRUE(number.IsDestroyed());
  EXPECT_EQ(map.NoDistroyedTiles(), 1) << "a number tile opens alone";
  EXPECT_EQ(BoardTestPeer::NoDestroyableTiles(map), 1);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"TileCrash"});

  // Press and release in one frame open as well.
  Tile& other = At(0, 1);
  Down(other);
  Up(other);
  Frames(1);
  EXPECT_TRUE(other.IsDestroyed());

  // A flagged tile opens nothing and plays nothing.
  At(1, 0).SetFlag();
  TakeSounds();
  Tap(At(1, 0));
  EXPECT_FALSE(At(1, 0).IsDestroyed());
  EXPECT_TRUE(TakeSounds().empty());

  // A press beside the board hits nothing.
  backend.QueuePointer(Engine::PointerAction::Down, {5.0f, 5.0f});
  Frames(40);
  backend.QueuePointer(Engine::PointerAction::Up, {5.0f, 5.0f});
  Frames(1);
  EXPECT_EQ(map.NoDistroyedTiles(), 2);
  EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(BoardTest, HoldTogglesTheFlagAboutHalfASecondAfterThePress) {
  LoadBoard(3, 3, {{0, 0}});
  for (bool flaggedBefore : {false, true}) {
    SCOPED_TRACE(flaggedBefore);
    Tile& tile = At(2, 2);
    ASSERT_EQ(tile.HasFlag(), flaggedBefore);
    Down(tile);
    const double pressed = Engine::Time::Now() + kStep;  // the press frame's clock
    int frames = 0;
    while (tile.HasFlag() == flaggedBefore && frames < 120) {
      Frames(1);
      ++frames;
    }
    const double toggled = Engine::Time::Now() - pressed;
    EXPECT_GE(toggled, 0.5 - 1e-6);
    EXPECT_LE(toggled, 0.5 + 2 * kStep);
    // The press is over: lifting the finger does nothing.
    Up(tile);
    Frames(1);
    EXPECT_FALSE(tile.IsDestroyed());
    EXPECT_EQ(tile.HasFlag(), !flaggedBefore);
  }
  TakeSounds();
}

TEST_F(BoardTest, RightClickFlagsAtOnceButNotDuringAPress) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}});
  Tile& tile = At(1, 2);
  RightClick(tile);
  Frames(1);
  EXPECT_TRUE(tile.HasFlag());
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"FlagInstall"});
  RightClick(tile);
  Frames(1);
  EXPECT_FALSE(tile.HasFlag());

  // While the primary button holds another tile, the right button does nothing.
  Tile& held = At(2, 2);
  Down(held);
  Frames(1);
  RightClick(tile);
  Frames(1);
  EXPECT_FALSE(tile.HasFlag());
  Up(held);
  Frames(1);

  // A right drag moves the view: released away from its press, it flags nothing.
  backend.QueuePointer(Engine::PointerAction::Down, ScreenOf(tile), Engine::PointerButton::Secondary);
  Frames(1);
  backend.QueuePointer(Engine::PointerAction::Up, ScreenOf(tile) + glm::vec2(120.0f, 0.0f),
                       Engine::PointerButton::Secondary);
  Frames(1);
  EXPECT_FALSE(tile.HasFlag());

  // Opened tiles take no flag; locked input takes no click.
  Tile& number = At(1, 1);
  Tap(number);
  RightClick(number);
  Frames(1);
  EXPECT_FALSE(number.HasFlag());
  map.LockInput();
  RightClick(tile);
  Frames(1);
  EXPECT_FALSE(tile.HasFlag());
}

TEST_F(BoardTest, LockedInputIgnoresTapsAndKeepsAPendingPress) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}});
  map.LockInput();
  Tap(At(1, 1));
  EXPECT_FALSE(At(1, 1).IsDestroyed());

  map.UnlockInput();
  Tile& tile = At(2, 2);
  Down(tile);
  Frames(10);  // 10 of the 30 frames of a hold
  map.LockInput();
  Frames(60);
  EXPECT_FALSE(tile.HasFlag());
  map.UnlockInput();
  Frames(19);
  EXPECT_FALSE(tile.HasFlag());
  Frames(4);
  EXPECT_TRUE(tile.HasFlag()) << "the hold resumed where it stood";
}

// A board on its own asks its gate before reading input and tells its
// listeners each change, with nothing of the game around it.
TEST_F(BoardTest, TellsItsListenersAndAsksItsGate) {
  using Step = FlagHold::Step;
  MapManager& map = LoadBoard(3, 1, {{0, 1}});
  bool open = false;
  int shakes = 0, moves = 0;
  std::vector<int> minesLeft;
  std::vector<Step> hold;
  std::vector<MapState> ended;
  map.SetInputGate([&] { return open; });
  map.SetCameraShake([&] { ++shakes; });
  map.MoveMade().Subscribe([&] { ++moves; });
  map.MinesLeftChanged().Subscribe([&](int delta) { minesLeft.push_back(delta); });
  map.FlagHoldChanged().Subscribe([&](const FlagHold& h) {
    if (hold.empty() || hold.back() != h.step) hold.push_back(h.step);
  });
  map.PlayEnded().Subscribe([&](MapState result) { ended.push_back(result); });

  Tap(At(0, 0));
  EXPECT_FALSE(At(0, 0).IsDestroyed()) << "a closed gate takes no input";
  EXPECT_EQ(moves, 0);

  open = true;
  Down(At(0, 2));
  Seconds(0.6);
  Up(At(0, 2));
  Frames(1);
  EXPECT_TRUE(At(0, 2).HasFlag());
  EXPECT_EQ(hold, (std::vector<Step>{Step::Filling, Step::Shown, Step::Filling, Step::Gone}));
  EXPECT_EQ(minesLeft, (std::vector<int>{-1}));
  EXPECT_EQ(moves, 1);

  Tap(At(0, 1));  // the mine
  Frames(30);
  EXPECT_EQ(ended, (std::vector<MapState>{MapState::Fail}));
  EXPECT_EQ(shakes, 1);
  EXPECT_EQ(moves, 1) << "an ended play is not kept";
}

TEST_F(BoardTest, DelayedUnlockReturnsInputAndTheClearCheckFollows) {
  // Every cell a mine: the first clear check wins the play.
  MapManager& map = LoadJson(BoardJson(2, 2, 4));
  map.LockInput();
  Frames(60);
  EXPECT_EQ(map.GetMapState(), MapState::Playing) << "no clear check while locked";

  map.UnlockDelayedInput(0.333f);
  const double asked = Engine::Time::Now();
  while (map.IsLockInput()) Frames(1);
  EXPECT_NEAR(Engine::Time::Now() - asked, 0.333, kStep);
  const double unlocked = Engine::Time::Now();
  while (map.GetMapState() == MapState::Playing) Frames(1);
  EXPECT_NEAR(Engine::Time::Now() - unlocked, 0.33, kStep);
  EXPECT_EQ(map.GetMapState(), MapState::Clear);
  EXPECT_TRUE(map.IsLockInput());
}

TEST_F(BoardTest, ALockCancelsADelayedUnlockStillPending) {
  MapManager& map = LoadJson(BoardJson(2, 2, 4));
  map.LockInput();
  map.UnlockDelayedInput(0.333f);  // a window closed...
  Frames(5);
  map.LockInput();  // ...and another opened before the unlock came
  Frames(60);
  EXPECT_TRUE(map.IsLockInput());
  EXPECT_EQ(map.GetMapState(), MapState::Playing);
}

// The gauge and the game state are the game's own.
TEST_F(GameBoardTest, GaugeFollowsTheHold) {
  const struct {
    const char* name;
    bool flagged;
    int releaseAfterFrames;  // 0: hold until the flag toggles
    bool opens, flagAfter;
  } cases[] = {
      {"hold plants a flag", false, 0, false, true},
      {"hold removes a flag", true, 0, false, false},
      {"release while filling opens", false, 12, true, false},
      {"release while filling keeps a flag", true, 12, false, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBoard(3, 3, {{0, 0}});
    Tile& tile = At(2, 1);
    if (c.flagged) tile.SetFlag();
    Down(tile);
    Frames(1);
    const double pressed = Engine::Time::Now();
    while (!GaugeShown() && Engine::Time::Now() - pressed < 1.0) Frames(1);
    // The hold timer counts the press frame too: 0.1 s is reached 6 frames on.
    EXPECT_GE(Engine::Time::Now() - pressed, 0.1 - 1e-6) << "not before 0.1 s of holding";
    EXPECT_LE(Engine::Time::Now() - pressed, 0.1 + kStep);
    if (c.releaseAfterFrames) {
      Frames(c.releaseAfterFrames - 1);
      Up(tile);
      Frames(1);
    } else {
      while (tile.HasFlag() == c.flagged && Engine::Time::Now() - pressed < 1.0) Frames(1);
    }
    EXPECT_FALSE(GaugeShown());
    EXPECT_EQ(tile.IsDestroyed(), c.opens);
    EXPECT_EQ(tile.HasFlag(), c.flagAfter);
    Up(tile);
    Frames(1);
    Engine::World::Get().UnloadSceneAsync("BoardFixture");
    Frames(1);
  }
}

TEST_F(GameBoardTest, NoGaugeOverOpenedTilesAndNoInputOutsidePlay) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}});
  Tile& number = At(1, 1);
  Tap(number);
  ASSERT_TRUE(number.IsDestroyed());
  Down(number);  // an opened number tile with closed neighbours
  Frames(60);
  EXPECT_FALSE(GaugeShown());
  Up(number);
  Frames(1);

  Game()->SetState(GameState::Setting);
  Tap(At(2, 2));
  RightClick(At(0, 1));
  Frames(1);
  EXPECT_EQ(map.NoDistroyedTiles(), 1);
  EXPECT_FALSE(At(0, 1).HasFlag());
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
