// Board assembly: sorting hand-placed tiles into rows and columns, mine
// laying, lookups, counters, and the nine real board scenes.
#include <cmath>

#include "BoardTestSupport.h"
#include "engine/Physics.h"

namespace Orvel::MineSweeper::testing {
namespace {

// Doubled braces are literal JSON braces to fmt. The yaw is in degrees and goes on the tile's
// root, not on its body.
std::string TileAt(const std::string& name, float x, float z, float yaw = 0.0f) {
  return fmt::format(R"({{"prefab": "tile", "name": "{}", "position": [{}, 0, {}], "rotation": [0, {}, 0]}})", name, x,
                     z, yaw);
}

// The order of the list becomes the order of the children, which is what the sorting tests vary.
// With noMines at 0 no mine gets in their way.
std::string MapOf(int columns, int rows, const std::vector<std::string>& tiles) {
  std::string children;
  for (auto& t : tiles) children += (children.empty() ? "" : ",") + t;
  return fmt::format(R"({{"objects": [{{"name": "Map", "components": [
      {{"type": "MapManager", "columns": {}, "rows": {}, "noMines": 0}}], "children": [{}]}}]}})",
                     columns, rows, children);
}

// Reads the turn about y from the body's local quaternion, which holds for a pure yaw: 30 degrees
// is stored as y = sin 15 and w = cos 15, and twice their atan2 gives 30 back.
float BodyYaw(const Tile& tile) {
  const glm::quat q = tile.TileTransform().LocalRotation();
  return glm::degrees(2.0f * std::atan2(q.y, q.w));
}

TEST_F(BoardTest, SortsByRowThenColumnAndMovesTheTurnOntoTheBody) {
  // Listed out of order, one with a hand-placed turn.
  MapManager& map = LoadJson(MapOf(3, 2,
                                   {TileAt("c", 1.1f, 1.2f), TileAt("a", -1.1f, 0.0f, 30.0f), TileAt("e", 0.0f, 1.2f),
                                    TileAt("b", 0.0f, 0.0f), TileAt("f", -1.1f, 1.2f), TileAt("d", 1.1f, 0.0f)}));
  // Row z = 0 comes first, then z = 1.2, each from low x to high: a, b, d and then f, e, c.
  const char* expected[] = {"a", "b", "d", "f", "e", "c"};
  ASSERT_EQ(map.Tiles().size(), 6u);
  Engine::Transform& root = map.GetTransform();
  for (int i = 0; i < 6; ++i) {
    const Tile& tile = *map.Tiles()[i];
    SCOPED_TRACE(expected[i]);
    // Sorting renames each object after its index. With 3 columns, index 4 is row 1, column 1.
    EXPECT_EQ(tile.GetGameObject().Name(), fmt::format("Tile ({0})", i));
    EXPECT_EQ(tile.Row(), i / 3);
    EXPECT_EQ(tile.Column(), i % 3);
    EXPECT_EQ(&root.GetChild(static_cast<size_t>(i)), &tile.GetTransform()) << "hierarchy follows the board order";
  }
  // The tile first named "a" carried a 30 degree turn: now its body does.
  const Tile& turned = *map.Tiles()[0];
  EXPECT_NEAR(BodyYaw(turned), 30.0f, 1e-3);
  // A w of 1 means no rotation is left on the root. The absolute value is needed because q and -q
  // are the same turn.
  EXPECT_NEAR(std::abs(turned.GetTransform().Rotation().w), 1.0f, 1e-6);
}

// "first" and "second" share both x and z, so only a stable sort keeps 10 before 20. "left" has
// the smaller x and moves to the front although it is listed last.
TEST_F(BoardTest, TilesWithEqualKeysKeepTheirHierarchyOrder) {
  // Told apart after the sort by the turn each one hands to its body.
  MapManager& map =
      LoadJson(MapOf(3, 1, {TileAt("first", 0, 0, 10), TileAt("second", 0, 0, 20), TileAt("left", -1, 0, 30)}));
  ASSERT_EQ(map.Tiles().size(), 3u);
  EXPECT_NEAR(BodyYaw(*map.Tiles()[0]), 30.0f, 1e-3);
  EXPECT_NEAR(BodyYaw(*map.Tiles()[1]), 10.0f, 1e-3);
  EXPECT_NEAR(BodyYaw(*map.Tiles()[2]), 20.0f, 1e-3);
}

// Tiles are numbered row by row, so on 7 columns index 15 is 2 * 7 + 1, row 2 and column 1.
TEST_F(BoardTest, CellsAndNeighbours) {
  MapManager& map = LoadBoard(7, 3);
  const Tile& fifteen = *map.Tiles()[15];
  EXPECT_EQ(fifteen.Row(), 2);
  EXPECT_EQ(fifteen.Column(), 1);
  EXPECT_EQ(fifteen.GetGameObject().Name(), "Tile (15)");
  EXPECT_EQ(map.NoAllTiles(), 21);

  // Row and column need separate bounds checks: (0, 7) would otherwise compute index 7, which is
  // the valid tile (1, 0).
  const struct { int row, column; } offBoard[] = {{-1, 0}, {-1, 3}, {0, 7}, {2, 7}, {3, 0}, {3, 6}, {0, -1}};
  for (auto c : offBoard) EXPECT_EQ(BoardTestPeer::GetTile(map, c.row, c.column), nullptr) << c.row << "," << c.column;
  EXPECT_EQ(BoardTestPeer::GetTile(map, 2, 6), map.Tiles()[20]);

  // A corner has 3 neighbours, an edge 5 and an inner tile 8. The vectors are compared in order,
  // so neighbours must come row by row, left to right.
  const struct {
    int row, column;
    std::vector<int> neighbours;
  } around[] = {
      {0, 0, {1, 7, 8}},
      {0, 3, {2, 4, 9, 10, 11}},
      {1, 3, {2, 3, 4, 9, 11, 16, 17, 18}},
      {2, 6, {12, 13, 19}},
  };
  for (auto& c : around) {
    std::vector<int> indexes;
    for (const Tile* t : BoardTestPeer::Adjacent(map, At(c.row, c.column)))
      indexes.push_back(t->Row() * 7 + t->Column());
    EXPECT_EQ(indexes, c.neighbours) << c.row << "," << c.column;
  }
}

// The 4 x 3 board has 12 tiles: 12 mines fill it, while 13 cannot fit and lays none instead of
// being cut down to 12.
TEST_F(BoardTest, MineCountsAtTheLimits) {
  const struct {
    int noMines;
    int mines, safe;
  } cases[] = {{12, 12, 0}, {0, 0, 12}, {13, 0, 12}, {5, 5, 7}};
  for (auto c : cases) {
    SCOPED_TRACE(c.noMines);
    // Each case needs a fresh world, since SetUp builds one only once per test.
    StartWorld();
    MapManager& map = LoadJson(BoardJson(4, 3, c.noMines));
    int mines = 0, safe = 0;
    for (const Tile* t : map.Tiles()) {
      mines += t->TileType() == Tile::Type::Mine;
      // Counts only safe tiles with no mine around them, so the total is predictable just for
      // boards without mines, where it is compared below.
      safe += t->TileType() == Tile::Type::Safe && t->NoAdjacencyMines() == 0;
    }
    EXPECT_EQ(mines, c.mines);
    if (c.mines == 0) {
      EXPECT_EQ(safe, c.safe);
    }
    // The draw consumes one number per mine, and none when the count is refused.
    Engine::Random::Seed(5);
    // Seeding restarts the draw count, so Draws covers this second laying alone.
    BoardTestPeer::LandMinesAgain(map);
    EXPECT_EQ(Engine::Random::Draws(), static_cast<uint64_t>(c.mines));
  }
}

TEST_F(BoardTest, DisposalMinesCountsOnlyFlaggedMines) {
  MapManager& map = LoadBoard(3, 3, {{0, 0}, {2, 2}});
  At(0, 0).SetFlag();  // a flagged mine
  At(1, 1).SetFlag();  // a flagged safe tile
  EXPECT_EQ(map.DisposalMines(), 1) << "the unflagged mine at (2, 2) does not count";
  // Both tiles border the mine at (0, 0), so each has a nonzero number, and exactly these two
  // count as destroyed.
  At(0, 1).Destroy();
  At(1, 0).Destroy();
  EXPECT_EQ(map.NoDistroyedTiles(), 2);
}

// Each case breaks one field, and the error must name that field. Only part of the text is
// matched, so the location put around it may change.
TEST_F(BoardTest, BadBoardFieldsAreRefusedWithTheirPlace) {
  const struct {
    const char* fields;
    const char* message;
  } cases[] = {
      {R"("columns": -1)", "columns: must not be negative"},
      {R"("noMines": -3)", "noMines: must not be negative"},
      {R"("rows": "eleven")", "rows: expected an integer"},
      {R"("mines": 3)", "unknown field 'mines'"},
  };
  for (auto c : cases) {
    // The scene is built directly, outside the world, so a refused build leaves no board loaded.
    Engine::Scene scene("bad", -1);
    std::string error;
    const std::string json =
        fmt::format(R"({{"objects": [{{"name": "Map", "components": [{{"type": "MapManager", {}}}]}}]}})", c.fields);
    EXPECT_FALSE(Engine::BuildSceneFromJson("bad board", json, scene, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A tile that lacks one of its looks is refused at load, not found missing in play.
  Engine::Scene scene("bad", -1);
  std::string error;
  // The tile has its "Tile" child but not the others, and the error names the flag figure.
  EXPECT_FALSE(Engine::BuildSceneFromJson(
      "bad tile", R"({"objects": [{"name": "T", "components": [{"type": "Tile"}], "children": [{"name": "Tile"}]}]})",
      scene, error));
  EXPECT_NE(error.find("missing its required child 'FlagSoldier'"), std::string::npos) << error;
}

// The nine boards as the game loads them.
TEST_F(BoardTest, RealBoardScenesAssembleAndMine) {
  // Three sizes with three variants each. The mine count belongs to the size, so all variants of a
  // size must agree on it.
  const struct {
    const char* format;
    int columns, rows, mines;
  } sizes[] = {{"Map_7X11_{}", 7, 11, 10}, {"Map_9X14_{}", 9, 14, 20}, {"Map_11X17_{}", 11, 17, 37}};
  for (auto& size : sizes) {
    for (int variant = 1; variant <= 3; ++variant) {
      // The pattern comes from the table at run time, so fmt::runtime is needed to skip the
      // compile-time format check.
      const std::string name = fmt::format(fmt::runtime(size.format), variant);
      SCOPED_TRACE(name);
      StartWorld();
      // This must follow StartWorld, which sets a seed of its own.
      Engine::Random::Seed(2024);
      std::string error;
      ASSERT_TRUE(Engine::World::Get().LoadSceneNow(name, error)) << error;
      // As in LoadJson, a frame runs before the board is read.
      Frames(1);
      MapManager* map = MapManager::Instance();
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->Columns(), size.columns);
      EXPECT_EQ(map->Rows(), size.rows);
      EXPECT_EQ(map->NoMines(), size.mines);
      ASSERT_EQ(static_cast<int>(map->Tiles().size()), size.columns * size.rows);

      int mines = 0;
      for (size_t i = 0; i < map->Tiles().size(); ++i) {
        const Tile& tile = *map->Tiles()[i];
        EXPECT_EQ(tile.Row(), static_cast<int>(i) / size.columns);
        EXPECT_EQ(tile.Column(), static_cast<int>(i) % size.columns);
        mines += tile.IsMine();
        // Each row at one local z, columns left to right.
        const glm::vec3 p = tile.GetTransform().LocalPosition();
        // Column 0 is skipped because the tile before it belongs to the previous row. The z values
        // are compared exactly, so tiles of one row must be placed at the identical z, not merely
        // close.
        if (tile.Column() > 0) {
          const glm::vec3 left = map->Tiles()[i - 1]->GetTransform().LocalPosition();
          EXPECT_EQ(p.z, left.z);
          EXPECT_GT(p.x, left.x);
        }
        EXPECT_TRUE(tile.GetGameObject().CompareTag("Tile"));
      }
      EXPECT_EQ(mines, size.mines);

      // Everything drawn stays in the area the camera frames; tops at y = 0.5.
      const Tile& first = *map->Tiles()[0];
      // The position is the tile's centre, so half its world height is added to reach the top.
      EXPECT_NEAR(first.GetTransform().Position().y + 0.5f * first.GetTransform().LossyScale().y, 0.5f, 0.01f);
      for (Engine::MeshRenderer* mesh : map->GetGameObject().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        const glm::mat4 m = mesh->GetTransform().LocalToWorldMatrix();
        // The three bits of corner choose the signs of x, y and z: corner 5 is (0.5, -0.5, 0.5).
        // This treats each mesh as a unit cube about its origin, carried into world space by its
        // matrix.
        for (int corner = 0; corner < 8; ++corner) {
          const glm::vec4 local{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f, 1.0f};
          const glm::vec3 p = glm::vec3(m * local);
          // The limits are half extents about the world origin, so the framed area is 9 wide and
          // 14.4 deep.
          EXPECT_LE(std::abs(p.x), 4.5f) << mesh->GetGameObject().Name();
          EXPECT_LE(std::abs(p.z), 7.2f) << mesh->GetGameObject().Name();
        }
      }
      // Only tiles can be hit: decoration has neither colliders nor the tag.
      for (Engine::BoxCollider* collider : map->GetGameObject().GetComponentsInChildren<Engine::BoxCollider>(true))
        EXPECT_NE(collider->GetGameObject().GetComponent<Tile>(), nullptr);
    }
  }
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
