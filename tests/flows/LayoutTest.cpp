// The board reads the pointer under the interface too, so no control of the
// play panel may cover a tile on any portrait screen.
#include "FlowFixture.h"
#include "engine/Physics.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper::testing {
namespace {

struct Screen {
  int width, height;
};

// Each parameter is one screen size, and every test of this fixture runs once per size listed at
// the instantiation below.
class PlayPanelLayout : public FlowTest, public ::testing::WithParamInterface<Screen> {
 protected:
  // Replaces FlowTest's own SetUp instead of extending it, so the game boots at the parameter's
  // size; a step added to the base version does not run here.
  void SetUp() override { Boot(GetParam().width, GetParam().height); }
};

// Returns the smallest upright screen rectangle around the box's eight projected corners. All
// eight are needed because near and far corners can land at different places on the screen.
Engine::Rect ProjectedBounds(const Engine::BoxCollider& box, const Engine::Camera& camera) {
  // The limits start inside out, so the first corner replaces both.
  glm::vec2 lo{1e9f}, hi{-1e9f};
  const glm::vec3 half = box.Size() * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the sign of one axis: i = 5, binary 101, gives +x, -y, +z. The offset is
    // added in the box's local space, and TransformPoint then applies the object's transform.
    const glm::vec3 corner =
        box.Center() + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    const glm::vec3 p = camera.WorldToScreenPoint(box.GetTransform().TransformPoint(corner));
    lo = glm::min(lo, glm::vec2(p));
    hi = glm::max(hi, glm::vec2(p));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Strict comparisons let rectangles touch: with a spanning x 0 to 10 and b starting at x 10, 10 <
// 10 is false and there is no overlap.
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(PlayPanelLayout, NoControlCoversATileOfAnyBoard) {
  Frames(1);
  Ui()->ChangePanel(GameState::Play);
  Engine::GameObject* play = Ui()->Panel(GameState::Play);
  // Measured once, before any board is loaded, and then compared with the tiles of each board.
  std::vector<Engine::Rect> controls;
  for (auto* s : play->GetComponentsInChildren<Engine::Selectable>()) {
    auto* rect = s->GetGameObject().GetComponent<Engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    controls.push_back(rect->ScreenRect());
  }
  // With an empty list the overlap loop below would check nothing and still pass.
  ASSERT_FALSE(controls.empty());
  const Engine::Camera* camera = Engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  for (const std::string& name : BoardSceneNames()) {
    Engine::World::Get().LoadSceneAsync(name);
    Frames(2);
    Engine::Scene* scene = Engine::World::Get().FindScene(name);
    ASSERT_NE(scene, nullptr) << name;
    const Engine::ScreenInfo screen = Engine::World::Get().Screen();
    for (size_t i = 0; i < scene->RootCount(); ++i) {
      // Every box collider in the board's scene counts as a tile, so a collider added there for
      // another purpose is held to the same limits.
      for (auto* box : scene->GetRoot(i).GetComponentsInChildren<Engine::BoxCollider>()) {
        const Engine::Rect tile = ProjectedBounds(*box, *camera);
        EXPECT_GE(tile.x, 0.0f) << name << " leaves the screen on the left";
        EXPECT_LE(tile.x + tile.width, float(screen.width)) << name << " leaves the screen on the right";
        for (const Engine::Rect& control : controls)
          EXPECT_FALSE(Overlap(tile, control)) << name << ": a control covers " << box->GetGameObject().Name();
      }
    }
    // Unloaded before the next name, so boards do not pile up in the world.
    Engine::World::Get().UnloadSceneAsync(name);
    Frames(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Portrait, PlayPanelLayout,
                         ::testing::Values(Screen{1536, 2048}, Screen{1080, 1920}, Screen{1080, 2340},
                                           Screen{1080, 2520}, Screen{720, 1280}),
                         [](const auto& info) {
                           // Gives names such as 1080x1920. Test names must be unique, so the same
                           // size cannot be listed twice.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The band above the safe area is the cut-out: the panels' top edges sit right
// under it, and an inset at the bottom alone moves nothing.
TEST_F(FlowTest, ThePanelsHangBelowTheTopInsetWhateverTheBottomOne) {
  struct Case {
    const char* what;
    float top, bottom;  // insets in pixels of a 390 x 844 phone at a pixel ratio of 3
  };
  const Case cases[] = {{"none", 0, 0}, {"top only", 96, 0}, {"top and bottom", 141, 102}, {"bottom only", 0, 102}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Screen y grows upwards, so the safe area starts at the bottom inset. For "top and bottom" it
    // starts at 102 and is 2532 - 141 - 102 = 2289 high, which puts its top edge at 2391, the same
    // as safeTop.
    Boot(1170, 2532, 7, Engine::Rect{0, c.bottom, 1170, 2532 - c.top - c.bottom});
    Frames(1);
    Ui()->ChangePanel(GameState::Play);
    Frames(1);
    const float safeTop = 2532 - c.top;
    for (GameState state :
         {GameState::Title, GameState::Play, GameState::Result, GameState::Setting, GameState::Ranking}) {
      const Engine::Rect r = Ui()->Panel(state)->GetComponent<Engine::RectTransform>()->ScreenRect();
      EXPECT_NEAR(r.y + r.height, safeTop, 0.5f) << ToString(state);
      // The bottom edge is expected at 0 even with a bottom inset of 102: only the top edge
      // follows the safe area.
      EXPECT_NEAR(r.y, 0.0f, 0.5f) << ToString(state) << " keeps its bottom edge";
    }
    Engine::GameObject* bar = Ui()->Panel(GameState::Play)->FindChild("TopBar");
    const Engine::Rect r = bar->GetComponent<Engine::RectTransform>()->ScreenRect();
    EXPECT_NEAR(r.y + r.height, safeTop, 0.5f);
    for (auto* control : Ui()->Panel(GameState::Play)->GetComponentsInChildren<Engine::Selectable>()) {
      const Engine::Rect b = control->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
      EXPECT_LE(b.y + b.height, safeTop) << control->GetGameObject().Name() << " lies under the cut-out";
    }
  }
}

// A page opened sideways and then turned upright: the camera takes the new
// shape, so the title mine and the board look as when opened upright.
TEST_F(FlowTest, TurningThePhoneUprightFitsTheCameraToTheNewShape) {
  // The on-screen length of one world unit at the title mine.
  const auto mineScale = [] {
    // Camera and mine are looked up on every call, because the test boots again between
    // measurements.
    const Engine::Camera* camera = Engine::Camera::Main();
    Engine::World& world = Engine::World::Get();
    Engine::GameObject* mine = nullptr;
    world.ForEachScene([&](Engine::Scene& scene) {
      if (Engine::GameObject* gm = scene.FindRoot("GameManager"); gm && !mine) mine = gm->FindChild("BG/TitleMine");
    });
    const glm::vec3 centre = mine->GetTransform().Position();
    return glm::length(
        glm::vec2(camera->WorldToScreenPoint(centre + glm::vec3(1, 0, 0)) - camera->WorldToScreenPoint(centre)));
  };
  Boot(390, 844);
  Frames(1);
  const float uprightFov = Engine::Camera::Main()->FieldOfView();
  const float uprightMine = mineScale();

  Boot(844, 390);  // sideways, the game plays in its portrait column
  Frames(1);
  // The expected field of view comes from the size the world reports, not from the 844 x 390
  // passed to Boot.
  const Engine::ScreenInfo column = Engine::World::Get().Screen();
  EXPECT_NEAR(Engine::Camera::Main()->FieldOfView(), UIManager::FieldOfViewFor(column.width, column.height), 1e-4f);
  // Changes the screen under the running game without another Boot, so the camera has to refit by
  // itself within the next frame.
  backend_->SetScreen({390, 844, {0, 0, 390, 844}});
  Frames(1);
  EXPECT_FLOAT_EQ(Engine::Camera::Main()->FieldOfView(), uprightFov);
  EXPECT_NEAR(mineScale(), uprightMine, 0.01f);

  StartPlay();
  ASSERT_EQ(Map()->Columns(), 7);
  for (Tile* tile : Map()->Tiles()) {
    const auto* box = tile->GetGameObject().GetComponent<Engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    const Engine::Rect r = ProjectedBounds(*box, *Engine::Camera::Main());
    EXPECT_TRUE(r.x >= 0.0f && r.x + r.width <= 390.0f) << "column " << tile->Column() << " leaves the screen";
  }
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
