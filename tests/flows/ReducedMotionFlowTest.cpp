// Asked for less motion, the title rests (its mine still, its prompt shown
// steadily, so no frame is drawn) and a loss does not shake the camera;
// the timed rules of the play stay as they are.
#include "FlowFixture.h"
#include "engine/Animator.h"
#include "engine/Application.h"

namespace Orvel::MineSweeper::testing {
namespace {

class ReducedMotionFlowTest : public FlowTest {
 protected:
  void SetUp() override {
    // Set before the base set-up, so whatever that starts already runs with the wish on.
    Engine::Application::SetReducedMotion(true);
    FlowTest::SetUp();
  }
  void TearDown() override {
    // The setting is static and outlives the fixture; left on, it would carry over into later
    // tests in the same process, such as the last one here, which expects motion.
    Engine::Application::SetReducedMotion(false);
    FlowTest::TearDown();
  }
  // Searches the loaded scenes in turn and keeps the first match. A scene that has the root but
  // not the path does not end the search; the result is null when no scene has both.
  static Engine::GameObject* Find(const std::string& root, const std::string& path) {
    Engine::GameObject* found = nullptr;
    Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
      if (Engine::GameObject* r = !found ? scene.FindRoot(root) : nullptr) found = r->FindChild(path);
    });
    return found;
  }
};

TEST_F(ReducedMotionFlowTest, TheTitleRestsAndDrawsNothingOnceShown) {
  Frames(2);
  Engine::GameObject* mine = Find("GameManager", "BG/TitleMine/Spinner");
  Engine::GameObject* prompt = Find("UI", "Title/Start");
  ASSERT_TRUE(mine && prompt);
  EXPECT_TRUE(prompt->ActiveInHierarchy());
  EXPECT_FLOAT_EQ(prompt->GetComponent<Engine::Text>()->Color().a, 1.0f) << "the prompt shows at once";
  EXPECT_TRUE(Find("UI", "Title/TouchScreen")->ActiveSelf()) << "and the title can be touched at once";
  const glm::quat pose = mine->GetTransform().LocalRotation();
  // Counted after the first two frames, so showing the title for the first time is not held
  // against it.
  const int64_t drawn = Engine::World::Get().Frames().drawn;
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    // Checked on each frame, since a prompt that blinked could be visible again by the end of the
    // loop.
    ASSERT_TRUE(prompt->ActiveInHierarchy()) << "the prompt blinked at frame " << i;
  }
  EXPECT_EQ(mine->GetTransform().LocalRotation(), pose) << "the mine turned";
  EXPECT_EQ(Engine::World::Get().Frames().drawn, drawn) << "a still title drew frames";
}

TEST_F(ReducedMotionFlowTest, ALossDoesNotShakeTheCamera) {
  StartPlay();
  TapAMine();
  Step(0.3);
  auto* shake = Find("GameManager", "CameraPos")->GetComponent<Engine::Animator>();
  // The count still tells of a shake that has already ended, which the current state alone would
  // miss.
  EXPECT_EQ(shake->TriggerCount("Shake"), 0);
  EXPECT_EQ(shake->CurrentState(), "Idle");
  // 2.8 s after the loss in all, past the two seconds before the result window.
  Step(2.5);
  EXPECT_EQ(Game()->State(), GameState::Result) << "the loss itself runs as ever";
}

// The counterpart on the plain fixture: it shows that the same spinner and trigger do react when
// motion is allowed.
TEST_F(FlowTest, WithoutTheWishTheTitleMineTurnsAndALossShakes) {
  Step(2.0);
  Engine::GameObject* mine = nullptr;
  Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
    if (Engine::GameObject* r = !mine ? scene.FindRoot("GameManager") : nullptr)
      mine = r->FindChild("BG/TitleMine/Spinner");
  });
  ASSERT_NE(mine, nullptr);
  const glm::quat pose = mine->GetTransform().LocalRotation();
  Frames(2);
  EXPECT_NE(mine->GetTransform().LocalRotation(), pose);
  Click("TouchScreen");
  Frames(2);
  // A first play opens the guide over the board, so it is closed before a mine is tapped.
  if (Game()->State() == GameState::Help) Click("UI/Help/CloseButton");
  Frames(1);
  TapAMine();
  auto* shake = Game()->GetGameObject().FindChild("CameraPos")->GetComponent<Engine::Animator>();
  EXPECT_EQ(shake->TriggerCount("Shake"), 1);
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
