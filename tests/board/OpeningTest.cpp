// Opening: the timed cascade over empty regions, the flood count behind the
// crash sound, and the number-tile press.
#include <map>

#include "BoardTestSupport.h"

namespace Orvel::MineSweeper::testing {
namespace {

// Plays small boards with presses, releases and whole frames, then reads back which tiles are
// open, how many the latest flood counted, and which sounds and cues were sent. Times are measured
// from the engine clock at the tap and compared with multiples of kDelay. TakeSounds empties the
// record as it returns it, so a call whose result is dropped marks where the next check starts.
// The number-press tests also compare tile heights with those stored by Stage, which has to run
// before Lowered.
constexpr double kDelay = MapManager::MapDestroyDelay;

// 5 x 5 with every border cell a mine: the centre is empty, its eight neighbours are numbers.
std::initializer_list<std::pair<int, int>> Ring() {
  // Static because a returned initializer_list is just a view: the array of 16 pairs behind it
  // must outlive the call.
  static const std::initializer_list<std::pair<int, int>> ring = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0},
                                                                  {1, 4}, {2, 0}, {2, 4}, {3, 0}, {3, 4}, {4, 0},
                                                                  {4, 1}, {4, 2}, {4, 3}, {4, 4}};
  return ring;
}

TEST_F(BoardTest, CascadeOpensTheNeighboursOneStepApartInTheirOrder) {
  MapManager& map = LoadBoard(5, 5, Ring());
  Tile& centre = At(2, 2);
  Down(centre);
  Frames(1);
  Up(centre);
  Frames(1);
  const double tapped = Engine::Time::Now();
  EXPECT_TRUE(centre.IsDestroyed());
  EXPECT_TRUE(At(1, 1).IsDestroyed()) << "the first step runs in the tap's frame";
  // The flood counts the centre and its eight neighbours at the tap, 1 + 8 = 9, although seven of
  // them are still closed.
  EXPECT_EQ(BoardTestPeer::NoDestroyableTiles(map), 9);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"TileCrash"}) << "one crash sound for the whole opening";

  const std::pair<int, int> order[] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
  std::map<std::pair<int, int>, double> openedAt;
  // Looks before it advances the frame, so a tile opened in the tap's own frame is recorded at 0
  // and not one frame late. The first sighting is kept.
  for (int frame = 0; frame < 30; ++frame) {
    for (auto cell : order)
      if (!openedAt.count(cell) && At(cell.first, cell.second).IsDestroyed())
        openedAt[cell] = Engine::Time::Now() - tapped;
    Frames(1);
  }
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(openedAt.count(order[k]));
    // Step k is due k delays after the tap and runs in the first frame that reaches that time.
    // Lateness must not add up from step to step: for k = 7 the allowance is still less than one
    // kStep.
    EXPECT_GE(openedAt[order[k]], k * kDelay - 1e-9);
    EXPECT_LT(openedAt[order[k]], k * kDelay + kStep);
  }
  const std::pair<int, int> lastCell{3, 3};
  // The last tile has index 7, and 0.2331 / 7 = 0.0333 s. Being a plain number, this bound stays
  // put when MapDestroyDelay changes, unlike the checks in the loop.
  EXPECT_GE(openedAt[lastCell], 0.2331 - 1e-9);
  EXPECT_TRUE(TakeSounds().empty()) << "the cascade itself is silent";
}

TEST_F(BoardTest, CornerCascadeTakesAllEightStepsEvenOffTheBoard) {
  LoadBoard(3, 3, {{0, 2}, {2, 0}, {2, 2}});
  const size_t idle = Engine::World::Get().RunningRoutineCount();
  Tap(At(0, 0));
  const double tapped = Engine::Time::Now();
  // One routine carries the whole cascade, so the drop back to the idle count marks its end.
  EXPECT_EQ(Engine::World::Get().RunningRoutineCount(), idle + 1);
  while (Engine::World::Get().RunningRoutineCount() > idle) Frames(1);
  // The corner has three neighbours, yet the routine lasts eight delays: places off the board use
  // up a step too, and a wait also follows the last step, which itself falls at 7 * kDelay.
  EXPECT_GE(Engine::Time::Now() - tapped, 8 * kDelay - 1e-9);
  EXPECT_LT(Engine::Time::Now() - tapped, 8 * kDelay + kStep);
  for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {1, 1}}) EXPECT_TRUE(At(r, c).IsDestroyed());
}

TEST_F(BoardTest, TappingATileTheCascadeHasCountedOpensItAtOnceForNothing) {
  MapManager& map = LoadBoard(5, 5, Ring());
  Tap(At(2, 2));
  TakeSounds();
  Tile& last = At(3, 3);
  // (3, 3) is last in the order, seven delays after the tap, so it is already counted but still
  // closed.
  ASSERT_FALSE(last.IsDestroyed());
  ASSERT_TRUE(last.IsCrashCounted());
  cues.clear();
  Tap(last);
  EXPECT_TRUE(last.IsDestroyed());
  EXPECT_EQ(BoardTestPeer::NoDestroyableTiles(map), 0);
  // The crash cue still comes, counting nothing (the sound for 0 tiles).
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].kind, BoardCue::Kind::TilesOpened);
  EXPECT_EQ(cues[0].tiles, 0);
}

TEST_F(BoardTest, AFlaggedTileStopsTheRegion) {
  MapManager& map = LoadBoard(5, 1);
  At(0, 2).SetFlag();
  Tap(At(0, 0));
  Frames(40);
  // The flood takes columns 0 and 1 and stops at the flag in column 2. Columns 3 and 4 can be
  // reached only through it, so they stay closed and the game goes on.
  EXPECT_EQ(BoardTestPeer::NoDestroyableTiles(map), 2);
  EXPECT_EQ(map.NoDistroyedTiles(), 2);
  EXPECT_FALSE(At(0, 3).IsDestroyed());
  EXPECT_EQ(map.GetMapState(), MapState::Playing);
  // Tapping an opened tile again opens nothing and plays nothing.
  TakeSounds();
  Tap(At(0, 0));
  Frames(20);
  EXPECT_EQ(map.NoDistroyedTiles(), 2);
  EXPECT_TRUE(TakeSounds().empty());
}

// A "2" at (1, 1) with mines at (0, 0) and (0, 2); the "2" and row 2 but for
// its last cell are open. The closed fourth column keeps the play from being won.
class NumberPressTest : public BoardTest {
 protected:
  // Opens tiles directly, without a press, then stores the heights and drops the sounds made so
  // far. It appends to start, so a test that stages twice must clear start in between.
  MapManager& Stage(std::initializer_list<std::pair<int, int>> flags) {
    MapManager& map = LoadBoard(4, 3, {{0, 0}, {0, 2}});
    for (auto [r, c] : std::initializer_list<std::pair<int, int>>{{1, 1}, {2, 0}, {2, 1}, {2, 2}}) At(r, c).Destroy();
    for (auto [r, c] : flags) At(r, c).SetFlag();
    for (const Tile* t : map.Tiles()) start.push_back(t->TileTransform().Position().y);
    TakeSounds();
    return map;
  }
  // How far each closed tile's body sits below where it started.
  std::vector<std::pair<int, int>> Lowered(const MapManager& map) {
    std::vector<std::pair<int, int>> lowered;
    for (size_t i = 0; i < map.Tiles().size(); ++i) {
      const float drop = start[i] - map.Tiles()[i]->TileTransform().Position().y;
      if (std::abs(drop) < 1e-4f) continue;
      // A tile that moved at all must have sunk by exactly one PressHeight; a doubled press or a
      // tile raised too far fails here.
      EXPECT_NEAR(drop, Tile::PressHeight, 1e-4f) << i;
      lowered.emplace_back(map.Tiles()[i]->Row(), map.Tiles()[i]->Column());
    }
    return lowered;
  }
  // Starting heights, in the same index order as map.Tiles().
  std::vector<float> start;
};

TEST_F(NumberPressTest, OpensAroundASatisfiedNumberOrLowersWhatItWouldOpen) {
  using Cells = std::vector<std::pair<int, int>>;
  // The flags around the tile are compared with its number. Two match the 2 and open the rest; one
  // or three do not, so the closed tiles without a flag sink. With one flag the mine at (0, 2)
  // sinks as well: the move goes by flags, not by mines.
  const struct {
    const char* name;
    std::initializer_list<std::pair<int, int>> flags;
    Cells opened;   // by the press
    Cells lowered;  // while held
    bool pressState;
  } cases[] = {
      {"two flags on a 2: the rest opens", {{0, 0}, {0, 2}}, {{0, 1}, {1, 0}, {1, 2}}, {}, true},
      {"one flag: the closed neighbours sink", {{0, 0}}, {}, {{0, 1}, {0, 2}, {1, 0}, {1, 2}}, true},
      {"three flags: the closed neighbours sink", {{0, 0}, {0, 1}, {0, 2}}, {}, {{1, 0}, {1, 2}}, true},
      {"nothing closed around it", {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}}, {}, {}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    start.clear();
    MapManager& map = Stage(c.flags);
    const int openBefore = map.NoDistroyedTiles();
    Tile& two = At(1, 1);
    for (int round = 0; round < 2; ++round) {  // twice: the move must not drift
      Down(two);
      Frames(40);
      // Checked in the first round only, since a press that opened tiles finds them open the
      // second time.
      if (round == 0) {
        EXPECT_EQ(BoardTestPeer::IsPressNumberTile(map), c.pressState);
        Cells opened;
        for (const Tile* t : map.Tiles())
          if (t->IsDestroyed() && t != &two && t->Row() < 2) opened.emplace_back(t->Row(), t->Column());
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(map.NoDistroyedTiles(), openBefore + static_cast<int>(c.opened.size()));
        EXPECT_EQ(TakeSounds(), std::vector<std::string>(c.opened.size(), "TileCrash")) << "one per opened tile";
        EXPECT_EQ(Lowered(map), c.lowered);
      }
      Up(two);
      Frames(1);
      EXPECT_TRUE(Lowered(map).empty()) << "the release raises exactly what the press lowered";
      EXPECT_FALSE(BoardTestPeer::IsPressNumberTile(map));
    }
  }
}

TEST_F(NumberPressTest, APressLostToALockIsEndedByTheNextPress) {
  MapManager& map = Stage({{0, 0}});
  Down(At(1, 1));
  Frames(1);
  ASSERT_EQ(Lowered(map).size(), 4u);
  map.LockInput();
  Up(At(1, 1));
  Frames(1);  // this release is lost
  map.UnlockInput();
  EXPECT_EQ(Lowered(map).size(), 4u);
  // (2, 0) is open and touches no mine, so its own press lowers nothing. An empty result therefore
  // shows that the old press was ended, not replaced.
  Down(At(2, 0));
  Frames(1);
  EXPECT_TRUE(Lowered(map).empty());
  Up(At(2, 0));
  Frames(1);
  EXPECT_TRUE(Lowered(map).empty());
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
