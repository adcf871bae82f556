// The model matrices a frame draws keep up with every kind of pose change,
// though the walk that gathers them keeps each world matrix from the frame
// before while nothing above it has moved.
#include <gtest/gtest.h>

#include <functional>

#include "EngineFixture.h"
#include "engine/draw/Render.h"

using namespace Engine;
using namespace EngineTesting;

namespace {

// Hangs one mesh, the tile, under a row and a board, next to an unrelated root, and compares the
// model matrix in the recorded draw list with the matrix the tile's transform reports. SetUp runs
// two frames, so a test starts with world matrices already gathered. A test then changes a pose,
// runs a frame and reads the outcome through Drawn(), which accepts only a single pass holding a
// single mesh, so a test that adds a mesh has to take the tile out first.
class DrawnPoseTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    backend_.SetRecordDrawList(true);
    AddMainCamera();
    board_ = &GameObject::Create("Board").GetTransform();
    other_ = &GameObject::Create("Other").GetTransform();
    other_->SetLocalPosition({5, 0, 0});
    row_ = &GameObject::Create("Row", board_).GetTransform();
    tile_ = &GameObject::Create("Tile", row_).GetTransform();
    tile_->GetGameObject().AddComponent<MeshRenderer>();
    tile_->SetLocalPosition({1, 2, 0});
    Frames(2);
  }

  // ASSERT macros need a void function, so the guard records a failure and returns a zero matrix;
  // without that return, back() and meshes[0] would index empty vectors.
  glm::mat4 Drawn() const {
    const DrawList& list = World().LastDrawList();
    EXPECT_EQ(list.passes.size(), 1u);
    if (list.passes.empty() || list.passes.back().meshes.size() != 1) {
      ADD_FAILURE() << "expected the one tile in the pass";
      return glm::mat4(0.0f);
    }
    return list.passes.back().meshes[0].model;
  }

  Transform* board_ = nullptr;
  Transform* other_ = nullptr;
  Transform* row_ = nullptr;
  Transform* tile_ = nullptr;
};

void ExpectNear(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
  // glm matrices are indexed column first, so a failure message names the column and then the row.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

TEST_F(DrawnPoseTest, EveryPoseChangeAboveOrAtAMeshIsDrawnInTheNextFrame) {
  // The rows run in order on the same objects and their poses add up; the later ones rely on the
  // parents set by the rows before them.
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      {"the mesh moves",
       [this] {
         tile_->SetLocalPosition({3, -1, 2});
       }},
      {"the mesh turns",
       [this] {
         tile_->SetLocalEulerAngles({0, 90, 30});
       }},
      {"the mesh grows",
       [this] {
         tile_->SetLocalScale({2, 1, 0.5f});
       }},
      {"its parent moves",
       [this] {
         row_->SetLocalPosition({0, 4, 0});
       }},
      {"its grandparent turns",
       [this] {
         board_->Rotate({0, 0, 45});
       }},
      {"its grandparent moves in world terms",
       [this] {
         board_->SetPosition({-2, 0, 1});
       }},
      {"it moves to another parent, keeping its place", [this] { tile_->SetParent(other_, true); }},
      {"it moves back, taking the parent's place", [this] { tile_->SetParent(row_, false); }},
      {"its parent moves to another root", [this] { row_->SetParent(other_, false); }},
      {"the new grandparent moves",
       [this] {
         other_->SetLocalPosition({0, 0, -3});
       }},
  };
  for (const auto& c : changes) {
    c.apply();
    Frames(1);
    ExpectNear(Drawn(), tile_->LocalToWorldMatrix(), c.change);
    Frames(1);  // and the frame after, from what was kept
    ExpectNear(Drawn(), tile_->LocalToWorldMatrix(), std::string(c.change) + ", a frame later");
  }
}

TEST_F(DrawnPoseTest, AMeshMadeUnderAMovedParentIsDrawnWhereItsParentIs) {
  row_->SetLocalPosition({0, 7, 0});
  Frames(1);
  // Drawn() accepts one mesh only, so the tile has to go before the fresh one is drawn.
  tile_->GetGameObject().SetActive(false);
  Transform& fresh = GameObject::Create("Fresh", row_).GetTransform();
  fresh.GetGameObject().AddComponent<MeshRenderer>();
  Frames(1);
  ExpectNear(Drawn(), fresh.LocalToWorldMatrix(), "a mesh made this frame");
  // Column 3 holds the translation, so this is the drawn y: 0 from the board, 7 from the row and 0
  // from the mesh. It does not lean on LocalToWorldMatrix().
  EXPECT_NEAR(Drawn()[3][1], 7.0f, 1e-5f);
}

}  // namespace
