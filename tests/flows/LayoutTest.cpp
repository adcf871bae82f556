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

class PlayPanelLayout : public FlowTest, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override { Boot(GetParam().width, GetParam().height); }
};

Engine::Rect ProjectedBounds(const Engine::BoxCollider& box, const Engine::Camera& camera) {
  glm::vec2 lo{1e9f}, hi{-1e9f};
  const glm::vec3 half = box.Size() * 0.5f;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner =
        box.Center() + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    const glm::vec3 p = camera.WorldToScreenPoint(box.GetTransform().TransformPoint(corner));
    lo = glm::min(lo, glm::vec2(p));
    hi = glm::max(hi, glm::vec2(p));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(PlayPanelLayout, NoControlCoversATileOfAnyBoard) {
  Frames(1);
  Ui()->ChangePanel(GameState::Play);
  Engine::GameObject* play = Ui()->Panel(GameState::Play);
  std::vector<Engine::Rect> controls;
  for (auto* s : play->GetComponentsInChildren<Engine::Selectable>()) {
    auto* rect = s->GetGameObject().GetComponent<Engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    controls.push_back(rect->ScreenRect());
  }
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
      for (auto* box : scene->GetRoot(i).GetComponentsInChildren<Engine::BoxCollider>()) {
        const Engine::Rect tile = ProjectedBounds(*box, *camera);
        EXPECT_GE(tile.x, 0.0f) << name << " leaves the screen on the left";
        EXPECT_LE(tile.x + tile.width, float(screen.width)) << name << " leaves the screen on the right";
        for (const Engine::Rect& control : controls)
          EXPECT_FALSE(Overlap(tile, control)) << name << ": a control covers " << box->GetGameObject().Name();
      }
    }
    Engine::World::Get().UnloadSceneAsync(name);
    Frames(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Portrait, PlayPanelLayout,
                         ::testing::Values(Screen{1536, 2048}, Screen{1080, 1920}, Screen{1080, 2340},
                                           Screen{1080, 2520}, Screen{720, 1280}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace Orvel::MineSweeper::testing
