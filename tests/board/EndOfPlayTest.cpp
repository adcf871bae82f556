// The end of a play: the loss in the frame a mine opens, once; the win at the
// next clear check, with the board finished for show.
#include "BoardTestSupport.h"

namespace Orvel::MineSweeper::testing {
namespace {

using Looked = std::vector<std::string>;

// Plays small boards through to both endings and checks the state, the input lock, the looks, the
// sounds and the reported results. A loss is decided in the frame that opens a mine, while a win
// waits for a periodic clear check, so the win tests poll frame by frame for up to a second. Taps
// and presses drive the openings under test, while SetFlag and Destroy set up the rest directly.
// TakeSounds empties the record, so it is called before a step whose sounds are to be compared.
TEST_F(BoardTest, WinComesWithinOneClearCheckOfTheLastSafeTile) {
  MapManager& map = LoadBoard(3, 1, {{0, 1}});
  Tap(At(0, 0));
  // Thirty frames are about 0.5 s, longer than the 0.33 s between clear checks, so at least one
  // check has seen the last tile closed and left the play running.
  Frames(30);
  EXPECT_EQ(map.GetMapState(), MapState::Playing);
  Tap(At(0, 2));
  const double lastOpened = Engine::Time::Now();
  while (map.GetMapState() == MapState::Playing && Engine::Time::Now() - lastOpened < 1.0) Frames(1);
  EXPECT_EQ(map.GetMapState(), MapState::Clear);
  // A tile opened just after a check waits a whole period for the next one; the extra step is
  // there because the loop sees the state only between frames.
  EXPECT_LE(Engine::Time::Now() - lastOpened, 0.33 + kStep);
  EXPECT_TRUE(map.IsLockInput());
  EXPECT_EQ(Looks(At(0, 1)), (Looked{"FlagSoldier", "Tile"})) << "the mine left closed gets a flag";
  EXPECT_EQ(map.DisposalMines(), 1);
}

TEST_F(GameBoardTest, OpeningAMineLosesInThatFrame) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}, {2, 2}});
  At(2, 2).SetFlag();  // right
  At(1, 1).SetFlag();  // wrong
  // Drops the sounds of planting the two flags.
  TakeSounds();
  Tile& mine = At(0, 0);
  Down(mine);
  Frames(1);
  Up(mine);
  Frames(1);
  EXPECT_EQ(map.GetMapState(), MapState::Fail);
  EXPECT_TRUE(map.IsLockInput());
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"TileCrash", "Explosion"}));
  EXPECT_EQ(Shakes(), 1);
  EXPECT_EQ(FinishedPlays(), 1);
  EXPECT_EQ(WonPlays(), 0);
  EXPECT_EQ(Looks(mine), (Looked{"Tile_Destroy", "Boomb", "Tile_Exp"}));
  EXPECT_EQ(Looks(At(2, 2)), (Looked{"Tile_Destroy", "Boomb"})) << "flags on mines vanish from view";
  EXPECT_EQ(Looks(At(1, 1)), (Looked{"FlagSoldier", "Tile"})) << "a flag on a safe tile stays";
  EXPECT_EQ(map.DisposalMines(), 1);

  // The lock must stop this tap, and a second of further frames must bring neither a win nor a
  // second report of the loss.
  Tap(At(0, 1));
  Frames(60);
  EXPECT_FALSE(At(0, 1).IsDestroyed());
  EXPECT_EQ(map.GetMapState(), MapState::Fail);
  EXPECT_EQ(Shakes(), 1);
  EXPECT_EQ(FinishedPlays(), 1);
}

TEST_F(GameBoardTest, AChordOverWrongFlagsLosesOnceAndOpensTheRest) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}, {0, 2}});
  // With these open and two flags set below, the 2 in the centre is satisfied and has three
  // closed, unflagged neighbours: both mines and (1, 2).
  for (auto [r, c] : {std::pair{1, 1}, {2, 0}, {2, 1}, {2, 2}}) At(r, c).Destroy();
  At(0, 1).SetFlag();
  At(1, 0).SetFlag();
  TakeSounds();
  Down(At(1, 1));
  Frames(1);
  EXPECT_EQ(map.GetMapState(), MapState::Fail);
  // Both mines were listed: the second, already blown up, opens for nothing.
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"TileCrash", "Explosion", "TileCrash", "TileCrash"}));
  EXPECT_EQ(Shakes(), 1);
  EXPECT_EQ(FinishedPlays(), 1);
  EXPECT_TRUE(Shown(At(0, 0), "Tile_Exp"));
  EXPECT_FALSE(Shown(At(0, 2), "Tile_Exp"));
  EXPECT_TRUE(At(1, 2).IsDestroyed());
}

TEST_F(GameBoardTest, AFirstTapThatRevealsTheBoardWinsBeforeTheCascadeEnds) {
  MapManager& map = LoadBoard(6, 6, {{5, 5}, {5, 4}, {4, 5}});
  At(5, 5).SetFlag();
  ASSERT_EQ(Ui()->NoPredictMines(), 2);
  TakeSounds();
  Tap(At(0, 0));
  const double tapped = Engine::Time::Now();
  // The flood count is complete as soon as the tap is handled: 36 tiles less 3 mines, though most
  // of them are still closed.
  EXPECT_EQ(BoardTestPeer::NoDestroyableTiles(map), 33);
  int openBeforeWin = 0;
  while (map.GetMapState() == MapState::Playing && Engine::Time::Now() - tapped < 1.0) {
    // Sampled before each frame, so it ends as the count just before the winning frame.
    openBeforeWin = map.NoDistroyedTiles();
    Frames(1);
  }
  EXPECT_EQ(map.GetMapState(), MapState::Clear);
  EXPECT_LE(Engine::Time::Now() - tapped, 0.33 + kStep);
  EXPECT_LT(openBeforeWin, 33) << "the cascade was still on its way";
  EXPECT_EQ(map.NoDistroyedTiles(), 33) << "what it had yet to open opens at once";
  // The player flagged one mine; the win must add the other two and flag nothing else.
  for (const Tile* t : map.Tiles()) EXPECT_EQ(t->HasFlag(), t->IsMine());
  EXPECT_EQ(map.DisposalMines(), 3);
  EXPECT_EQ(Ui()->NoPredictMines(), 2) << "the board's own flags leave the counter alone";
  EXPECT_EQ(WonPlays(), 1);
  const std::vector<std::string> afterWin = TakeSounds();
  EXPECT_EQ(std::count(afterWin.begin(), afterWin.end(), "FlagInstall"), 0);
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
