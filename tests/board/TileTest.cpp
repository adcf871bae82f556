// One cell: mine codes and types, the looks it switches, flags with their
// counter and sounds, and the relative press move.
#include "BoardTestSupport.h"

namespace Orvel::MineSweeper::testing {
namespace {

// Checks single tiles by calling their methods directly and reading back codes, visible child
// objects, transforms and recorded sounds. Each MineCase lays out mines on a small board and lists
// the expected code and type of its tiles in the order of map.Tiles(). A code is the number of
// neighbouring mines, plus 9 if the tile is a mine itself, so 0 is safe, 1 to 8 is adjacency and 9
// or more is a mine. The flag test adds the mine counter of the UI, which follows SetFlag but not
// InstallFlag.
struct MineCase {
  const char* name;
  int columns, rows;
  std::initializer_list<std::pair<int, int>> mines;
  std::vector<int> codes;  // row-major
  const char* types;       // row-major: S safe, A adjacency, M mine
};

TEST_F(BoardTest, MineCodesCountEveryNeighbouringMineAndNineForOwnMine) {
  // In the second case the mine at (0, 1) touches the mines at (0, 0), (0, 2), (1, 0) and (1, 2),
  // so it holds 9 + 4 = 13, while the corner at (0, 0) touches two and holds 11.
  const MineCase cases[] = {
      {"a mine with three neighbouring mines holds 12",
       3,
       3,
       {{1, 1}, {0, 0}, {0, 1}, {0, 2}},
       {11, 12, 11, 3, 12, 3, 1, 1, 1},
       "MMMAMAAAA"},
      {"eight neighbouring mines",
       3,
       3,
       {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
       {11, 13, 11, 13, 8, 13, 11, 13, 11},
       "MMMMAMMMM"},
      {"a corner mine adds to exactly three tiles",
       4,
       4,
       {{0, 0}},
       {9, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "MASSAASSSSSSSSSS"},
      {"side-by-side mines each hold 10",
       4,
       4,
       {{2, 1}, {2, 2}},
       {0, 0, 0, 0, 1, 2, 2, 1, 1, 10, 10, 1, 1, 2, 2, 1},
       "SSSSAAAAAMMAAAAA"},
  };
  for (const MineCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    MapManager& map = LoadBoard(c.columns, c.rows, c.mines);
    // Both lists are indexed by tile below, so a wrong length has to end the test here.
    ASSERT_EQ(map.Tiles().size(), c.codes.size());
    ASSERT_EQ(std::string(c.types).size(), c.codes.size());
    for (size_t i = 0; i < c.codes.size(); ++i) {
      const Tile& tile = *map.Tiles()[i];
      const int code = c.codes[i];
      SCOPED_TRACE(fmt::format("tile {}", i));
      EXPECT_EQ(tile.NoAdjacencyMines(), code);
      const char type = c.types[i];
      EXPECT_EQ(tile.TileType(), type == 'M'   ? Tile::Type::Mine
                                 : type == 'A' ? Tile::Type::Adjacency
                                               : Tile::Type::Safe);
      EXPECT_EQ(tile.IsMine(), type == 'M');
      EXPECT_EQ(tile.IsAdjacencyMines(), type == 'A');
      EXPECT_EQ(tile.IsSafeTile(), type == 'S');
      // Exactly the figure of its number is switched on, inside the hidden holder.
      for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(tile.GetGameObject().FindChild(fmt::format("Tile_Nums/num00{}", k))->ActiveSelf(), k == code);
      // The number figure has its own switch on, but its holder Tile_Nums is off, so a closed tile
      // shows nothing of what it hides.
      EXPECT_EQ(Looks(tile), std::vector<std::string>{"Tile"});
    }
  }
}

TEST_F(BoardTest, OpeningShowsTheLookOfEachType) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
  Tile& eight = At(1, 1);
  eight.Destroy();
  EXPECT_EQ(Looks(eight), (std::vector<std::string>{"Tile_Destroy", "Tile_Nums"}));
  EXPECT_TRUE(Shown(eight, "Tile_Nums/num008"));

  Tile& mine = At(0, 0);
  mine.SetFlag();
  mine.Destroy();
  EXPECT_EQ(Looks(mine), (std::vector<std::string>{"Tile_Destroy", "Boomb"}));
  EXPECT_TRUE(mine.HasFlag()) << "opening hides the flag figure but keeps the flag";
  mine.Explosion();
  EXPECT_EQ(Looks(mine), (std::vector<std::string>{"Tile_Destroy", "Boomb", "Tile_Exp"}));

  Tile& flagged = At(2, 2);
  flagged.SetFlag();
  // Gives a flagged mine the same look as Destroy does, without the Tile_Exp that Explosion adds.
  flagged.DestroyFinal();
  EXPECT_EQ(Looks(flagged), (std::vector<std::string>{"Tile_Destroy", "Boomb"}));
  EXPECT_TRUE(flagged.IsDestroyed());
  // The two are the flagged mines at (0, 0) and (2, 2); the other six have no flag. Being opened
  // does not take a mine out of this count.
  EXPECT_EQ(map.DisposalMines(), 2) << "a flagged mine still counts as disposed after it blew up";
}

TEST_F(BoardTest, BrokenTileFacesAQuarterTurnAndTheBoardStaysAxisAligned) {
  MapManager& map = LoadBoard(4, 4);
  for (const Tile* tile : map.Tiles()) {
    const glm::quat q = tile->GetGameObject().FindChild("Tile_Destroy")->GetTransform().Rotation();
    // A turn by an angle a about the y axis has w = cos(a/2) and y = sin(a/2), so the angle is 2 *
    // atan2(y, w). With y = w = 0.7071 this gives 2 * 45 = 90 degrees, one quarter turn.
    const float yaw = glm::degrees(2.0f * std::atan2(q.y, q.w));
    const float turns = yaw / 90.0f;
    EXPECT_NEAR(turns, std::round(turns), 1e-3) << yaw;
    // A unit quaternion has squares summing to 1, so if w and y make up the whole sum, x and z are
    // 0.
    EXPECT_NEAR(std::abs(q.w * q.w + q.y * q.y), 1.0f, 1e-5) << "turned about the up axis only";
  }
}

TEST_F(BoardTest, PressMoveIsRelative) {
  LoadBoard(2, 2);
  Tile& tile = At(0, 0);
  Engine::Transform& body = tile.TileTransform();
  const glm::vec3 start = body.Position();
  const glm::quat turn = body.Rotation();
  tile.ShowDestroyable(true);
  EXPECT_NEAR(body.Position().y, start.y - 0.5f, 1e-5);
  tile.ShowDestroyable(false);
  EXPECT_NEAR(glm::distance(body.Position(), start), 0.0f, 1e-5);
  // The absolute value is needed because q and -q are the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(body.Rotation(), turn)), 1.0f, 1e-6);
  // There is no guard against lowering twice: two calls add up to 2 * 0.5 = 1.0. Whoever lowers a
  // tile must raise it exactly as often.
  tile.ShowDestroyable(true);
  tile.ShowDestroyable(true);
  EXPECT_NEAR(body.Position().y, start.y - 1.0f, 1e-5);
}

TEST_F(GameBoardTest, FlagToggleMovesTheCounterAndPlaysItsSounds) {
  MapManager& map = LoadBoard(4, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}});
  ASSERT_EQ(map.NoMines(), 10);
  ASSERT_EQ(Ui()->NoPredictMines(), 10);
  TakeSounds();

  Tile& tile = At(2, 3);
  tile.SetFlag();
  EXPECT_TRUE(tile.HasFlag());
  EXPECT_TRUE(Shown(tile, "FlagSoldier"));
  EXPECT_EQ(Ui()->NoPredictMines(), 9);
  tile.SetFlag();
  EXPECT_FALSE(tile.HasFlag());
  EXPECT_FALSE(Shown(tile, "FlagSoldier"));
  EXPECT_EQ(Ui()->NoPredictMines(), 10);
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"FlagInstall", "FlagRemove"}));

  // The counter is neither bounded nor checked against the mines: 11 flags, 10 mines.
  for (Tile* t : map.Tiles())
    if (t != &tile) t->SetFlag();
  // Eleven of the twelve tiles now carry a flag, and the counter is mines less flags: 10 - 11 =
  // -1.
  EXPECT_EQ(Ui()->NoPredictMines(), -1);
  TakeSounds();

  // Opened: nothing changes, nothing plays.
  tile.Destroy();
  // On an open tile the toggle does nothing. The empty record below also shows that Destroy alone
  // plays no sound.
  tile.SetFlag();
  EXPECT_FALSE(tile.HasFlag());
  EXPECT_EQ(Ui()->NoPredictMines(), -1);
  EXPECT_TRUE(TakeSounds().empty());

  // Planted by the board after a win: no sound, no counter change.
  Tile& closed = At(2, 2);
  // This tile was flagged in the loop above, so the toggle takes its flag away and the counter
  // goes from -1 to 0. InstallFlag then puts the flag back and the counter stays at 0.
  closed.SetFlag();
  TakeSounds();
  closed.InstallFlag();
  EXPECT_TRUE(closed.HasFlag());
  EXPECT_EQ(Looks(closed), (std::vector<std::string>{"FlagSoldier", "Tile"}));
  EXPECT_EQ(Ui()->NoPredictMines(), 0);
  EXPECT_TRUE(TakeSounds().empty());
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
