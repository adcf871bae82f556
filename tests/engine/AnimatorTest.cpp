// Animators: trigger transitions, timed returns, rest poses and state behaviours.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Animator.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
// Checks how an animator moves between states: by triggers, by a state's length, and with clips
// that move the object. The scenes are JSON text, and the behaviour named in one of them is
// created through a registered factory. The tests hold no pointer to that behaviour, so it reports
// its entries through this global counter. Time advances only through Frames, at 60 steps a
// second, which lets the tests name the exact frame of a change.
int g_cheerEntries = 0;

class CountCheers : public AnimatorStateBehaviour {
 public:
  void OnStateEnter(Animator&) override { ++g_cheerEntries; }
};

// Idle loops; "Go" plays Cheer for half a second, then back to Idle.
// "Wave" only means something in Cheer.
constexpr const char* kFigure = R"({"objects": [{"name": "Figure", "position": [1, 0, 2], "components": [
  {"type": "Animator", "defaultState": "Idle", "states": [
    {"name": "Idle", "clip": "None", "loop": true, "transitions": {"Go": "Cheer"}},
    {"name": "Cheer", "clip": "FigureCheer", "length": 0.5, "next": "Idle",
     "behaviours": ["CountCheers"], "transitions": {"Wave": "Idle"}}]}]}]})";

class AnimatorTest : public EngineTest {
 protected:
  // The behaviour is registered before the scene that names it is loaded, and the counter is
  // cleared because a global keeps its value from test to test.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterBehaviour("CountCheers", [] { return std::make_unique<CountCheers>(); });
    g_cheerEntries = 0;
    AddScene("Figure", kFigure);
    scene_ = &LoadNow("Figure");
    animator_ = &On<Animator>(*scene_, "Figure");
  }
  Scene* scene_ = nullptr;
  Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, TriggerStartsTheStateAndItsLengthEndsIt) {
  Frames(2);
  EXPECT_EQ(animator_->CurrentState(), "Idle");
  animator_->SetTrigger("Go");
  Frames(1);
  EXPECT_EQ(animator_->CurrentState(), "Cheer");
  EXPECT_FALSE(animator_->IsTriggerSet("Go")) << "a transition uses its trigger up";
  EXPECT_EQ(animator_->TriggerCount("Go"), 1);
  EXPECT_EQ(g_cheerEntries, 1);
  // With the entering frame this makes 29 frames in Cheer; the next one is the 30th and completes
  // 0.5 s.
  Frames(28);
  EXPECT_EQ(animator_->CurrentState(), "Cheer");
  Frames(1);
  EXPECT_EQ(animator_->CurrentState(), "Idle") << "0.5 s is 30 frames, counting the one that entered";
  EXPECT_EQ(animator_->GetTransform().LocalPosition(), glm::vec3(1, 0, 2)) << "entering a state restores the rest pose";
}

struct LengthCase {
  float seconds;
  int frames;
};

class StateLengthTest : public EngineTest, public ::testing::WithParamInterface<LengthCase> {};

// The rig has no default state and starts in Shake, the first one listed. The test looks one frame
// before the end and at the end, so a state that is a frame too short or too long fails.
TEST_P(StateLengthTest, StateOfNFrameStepsEndsOnItsNthFrame) {
  const LengthCase c = GetParam();
  AddScene("Timed", R"({"objects": [{"name": "Rig", "components": [{"type": "Animator", "states": [
    {"name": "Shake", "clip": "CameraShake", "length": )" +
                        std::to_string(c.seconds) + R"(, "next": "Rest"},
    {"name": "Rest", "loop": true}]}]}]})");
  Animator& animator = On<Animator>(LoadNow("Timed"), "Rig");
  Frames(c.frames - 1);
  EXPECT_EQ(animator.CurrentState(), "Shake");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Rest");
}

// Frames are seconds times 60, as in 1.2 s and 72. Neither 0.6 nor 1.2 nor the 1/60 step is exact
// in binary, so these lengths would reveal a rounding error that shifts the end by a frame.
INSTANTIATE_TEST_SUITE_P(Lengths, StateLengthTest,
                         ::testing::Values(LengthCase{0.5f, 30}, LengthCase{0.6f, 36}, LengthCase{1.0f, 60},
                                           LengthCase{1.2f, 72}, LengthCase{2.0f, 120}));

// Idle has no use for "Wave", so it stays set until Cheer is entered. It is then used on the
// following frame, not in the same one: a frame makes one transition here, and Cheer ends long
// before its length is up.
TEST_F(AnimatorTest, TriggerWaitsForAStateThatUsesIt) {
  animator_->SetTrigger("Wave");
  Frames(3);
  EXPECT_EQ(animator_->CurrentState(), "Idle");
  EXPECT_TRUE(animator_->IsTriggerSet("Wave"));
  animator_->SetTrigger("Go");
  Frames(1);
  EXPECT_EQ(animator_->CurrentState(), "Cheer");
  Frames(1);
  EXPECT_EQ(animator_->CurrentState(), "Idle");
  EXPECT_FALSE(animator_->IsTriggerSet("Wave"));

  animator_->SetTrigger("Wave");
  animator_->ResetTrigger("Wave");
  EXPECT_FALSE(animator_->IsTriggerSet("Wave"));
  // ResetTrigger takes back the pending trigger but not the count, which covers both times "Wave"
  // was set.
  EXPECT_EQ(animator_->TriggerCount("Wave"), 2);
}

TEST_F(AnimatorTest, ClipMovesTheObjectFromItsRestPose) {
  animator_->SetTrigger("Go");
  // Ten frames lie well inside the 30 of Cheer, so the clip is still playing.
  Frames(10);
  EXPECT_NE(animator_->GetTransform().LocalPosition(), glm::vec3(1, 0, 2));
  // The clip's movement is added to the rest position, so x stays at the figure's own 1 and does
  // not fall to 0.
  EXPECT_NEAR(animator_->GetTransform().LocalPosition().x, 1.0f, 1e-6f) << "the cheer only hops";
}

}  // namespace
