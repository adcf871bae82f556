// The blur camera's target, the follower, the spinner and the flag figure's idle timer.
#include <glm/gtc/quaternion.hpp>

#include "WindowSceneFixture.h"
#include "engine/Animator.h"
#include "engine/Random.h"
#include "engine/draw/Render.h"
#include "ui/SceneEffects.h"

namespace Orvel::MineSweeper::testing {
namespace {

// The component names its camera by path from the root, and the tests look it up by the same
// "Rig/BlurCamera", so a rename here has to be made in both places. The material names must
// likewise match the ones the tests pass to MaterialLibrary::Find.
constexpr const char* blurRig = R"({"objects": [{"name": "Rig", "children": [
  {"name": "BlurCamera", "components": [{"type": "Camera"},
    {"type": "blurScreen", "blurCam": "Rig/BlurCamera", "blurMat1": "Blur1", "blurMat2": "Blur2", "blurMat3": "Blur3"}]}
]}]})";

class BlurScreenTest : public WindowSceneTest {};

TEST_F(BlurScreenTest, GivesTheCameraAScreenSizedTargetSharedWithTheThreeMaterials) {
  backend.SetScreen({720, 1280, {0, 0, 720, 1280}});
  Engine::Scene& scene = LoadScene("rig", blurRig);
  Engine::Camera& camera = On<Engine::Camera>(scene, "Rig/BlurCamera");
  EXPECT_EQ(camera.TargetTexture(), nullptr);  // made on the first frame, not at load
  Frames(1);
  const auto target = camera.TargetTexture();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Width(), 720);
  EXPECT_EQ(target->Height(), 1280);
  EXPECT_EQ(target->DepthBits(), 24);
  EXPECT_EQ(camera.PixelSize(), glm::vec2(720, 1280));
  for (const char* name : {"Blur1", "Blur2", "Blur3"}) {
    Engine::Material* material = Engine::MaterialLibrary::Find(name);
    ASSERT_NE(material, nullptr) << name;
    EXPECT_EQ(material->GetTexture("_CameraOpaqueTexture"), target) << name;
  }
  // A turned screen gets a target of its own shape, the old one released:
  // sideways, the game's screen is its portrait column.
  Frames(2);
  EXPECT_EQ(camera.TargetTexture(), target) << "an unchanged screen keeps its target";
  backend.SetScreen({1280, 720, {0, 0, 1280, 720}});
  Frames(1);
  const auto turned = camera.TargetTexture();
  ASSERT_NE(turned, nullptr);
  // The height stays 720 and the width is three quarters of it, 720 * 3 / 4 = 540, not the full
  // 1280.
  EXPECT_EQ(glm::vec2(turned->Width(), turned->Height()), glm::vec2(540, 720));
  // The shared pointer held by the test keeps the old object alive after the camera drops it, so
  // its released state can still be asked.
  EXPECT_TRUE(target->Released());
  EXPECT_EQ(Engine::MaterialLibrary::Find("Blur1")->GetTexture("_CameraOpaqueTexture"), turned);
}

TEST_F(BlurScreenTest, ReleasesATargetTheCameraAlreadyHad) {
  Engine::Scene& scene = LoadScene("rig", blurRig);
  Engine::Camera& camera = On<Engine::Camera>(scene, "Rig/BlurCamera");
  const auto old = std::make_shared<Engine::RenderTexture>(64, 64, 16);
  // Has to come before the first frame, since that is when the component puts its own target on
  // the camera.
  camera.SetTargetTexture(old);
  Frames(1);
  EXPECT_TRUE(old->Released());
  ASSERT_NE(camera.TargetTexture(), old);
  // No screen is set in this test, so 1080 by 1920 is the size the fixture provides.
  EXPECT_EQ(camera.TargetTexture()->Width(), 1080);
  EXPECT_EQ(camera.TargetTexture()->Height(), 1920);
  EXPECT_FALSE(camera.TargetTexture()->Released());
}

TEST_F(BlurScreenTest, WithoutACameraDoesNothing) {
  // Neither a blurCam nor a Camera on the object. Two frames run, so the updates after the first
  // one are covered too.
  LoadScene("rig", R"({"objects": [{"name": "Lonely", "components": [{"type": "blurScreen", "blurMat1": "Blur1"}]}]})");
  EXPECT_NO_FATAL_FAILURE(Frames(2));
}

class FollowAndSpinTest : public WindowSceneTest {};

TEST_F(FollowAndSpinTest, FollowerTakesThePositionOnly) {
  Engine::Scene& scene = LoadScene("follow", R"({"objects": [
    {"name": "Target", "position": [1, 2, 3], "children": [{"name": "Inner", "position": [0, 0, -4]}]},
    {"name": "Follower", "rotation": [0, 30, 0], "scale": [2, 2, 2],
     "components": [{"type": "backMeshPos", "tr": "Target/Inner"}]}]})");
  Engine::Transform& follower = At(scene, "Follower").GetTransform();
  const glm::quat rotation = follower.Rotation();
  Frames(1);
  // Inner's world position, not its local one: (1, 2, 3) + (0, 0, -4) = (1, 2, -1). The follower
  // starts with a rotation and scale of its own so that overwriting either would show.
  EXPECT_EQ(follower.Position(), glm::vec3(1, 2, -1));
  At(scene, "Target").GetTransform().SetPosition({-5, 0, 7});
  Frames(1);
  // Only the parent moved, yet the follower tracks the child: 7 - 4 = 3 on z.
  EXPECT_EQ(follower.Position(), glm::vec3(-5, 0, 3));
  EXPECT_EQ(follower.Rotation(), rotation);
  EXPECT_EQ(follower.LocalScale(), glm::vec3(2));
}

TEST_F(FollowAndSpinTest, SpinnerTurnsByItsAnglesEveryFrameAboutItsOwnAxes) {
  Engine::Scene& scene = LoadScene("spin", R"({"objects": [
    {"name": "Mine", "rotation": [90, 0, 0], "components": [{"type": "TurnOBJ", "Yangle": 90}]}]})");
  Engine::Transform& mine = At(scene, "Mine").GetTransform();
  const glm::quat start = mine.LocalRotation();
  Frames(1);
  // About its own y axis, which the start rotation tips over.
  const glm::quat expected = start * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  // A quaternion and its negation are the same rotation, so the absolute dot product is compared;
  // 1 means equal. The sign matters below: four quarter turns multiply out to the negated start.
  EXPECT_NEAR(std::abs(glm::dot(mine.LocalRotation(), expected)), 1.0f, 1e-5f);
  Frames(3);  // four quarter turns: back where it started
  EXPECT_NEAR(std::abs(glm::dot(mine.LocalRotation(), start)), 1.0f, 1e-5f);
}

class SoldierIdleTest : public WindowSceneTest {
 protected:
  // An idle state carrying the behaviour; "Extra" leads to a short cheer that returns to idle.
  Engine::Animator& LoadFigure() {
    // With no clips, only the state machine and the behaviour's timer are at work.
    Engine::Scene& scene = LoadScene("figure", R"({"objects": [{"name": "Figure", "components": [
      {"type": "Animator", "defaultState": "Idle", "states": [
        {"name": "Idle", "clip": "None", "loop": true, "behaviours": ["SoldierAnimControl"],
         "transitions": {"Extra": "Extra"}},
        {"name": "Extra", "clip": "None", "length": 1.0, "next": "Idle"}]}]}]})");
    return On<Engine::Animator>(scene, "Figure");
  }
};

TEST_F(SoldierIdleTest, DrawsItsIdleTimeFromFourToEightSecondsOnEachEntry) {
  SoldierAnimControl behaviour;
  EXPECT_EQ(behaviour.TransitionTime(), 4.0f);
  Engine::GameObject figure("Figure");
  Engine::Animator& animator = figure.AddComponent<Engine::Animator>();
  // Each starts at the opposite end of the range, so the draws have to pull them apart.
  float low = 8.0f, high = 4.0f;
  // With even draws, each has a 1 in 40 chance of landing in the lowest 0.1 s of the 4 s range, so
  // 2000 draws all but surely reach both ends.
  for (int i = 0; i < 2000; ++i) {
    behaviour.OnStateEnter(animator);
    EXPECT_EQ(behaviour.IdlePlayTime(), 0.0f);
    low = std::min(low, behaviour.TransitionTime());
    high = std::max(high, behaviour.TransitionTime());
  }
  EXPECT_GE(low, 4.0f);
  EXPECT_LE(high, 8.0f);
  EXPECT_LT(low, 4.1f);  // the whole range is used
  EXPECT_GT(high, 7.9f);
}

TEST_F(SoldierIdleTest, FiresExtraNoSoonerThanItsDrawnWaitNorLaterThanTheFirstUpdatePastIt) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    // Each seed gets a fresh fixture. GoogleTest also runs SetUp before this body and TearDown
    // after it, so both must bear being repeated.
    SetUp();
    // The entry into idle is the only draw: the wait it gets is this one.
    Engine::Random::Seed(seed);
    const float wait = Engine::Random::Range(SoldierAnimControl::MinIdleTime, SoldierAnimControl::MaxIdleTime);
    // Seeding again rewinds the generator, so the figure draws the value just read. Another draw
    // before it enters idle would break the match.
    Engine::Random::Seed(seed);
    Engine::Animator& animator = LoadFigure();
    Frames(1);  // the figure enters idle on its first update
    ASSERT_EQ(animator.CurrentState(), "Idle");
    const double entered = Engine::Time::Now();
    while (animator.TriggerCount("Extra") == 0 && Engine::Time::Now() - entered < 9.0) Frames(1);
    // The loop gives up at 9 s, past the longest wait of 8 s, so a trigger that never fires fails
    // here instead of hanging.
    ASSERT_EQ(animator.TriggerCount("Extra"), 1) << "seed " << seed;
    const double idle = Engine::Time::Now() - entered;
    EXPECT_GE(idle, double(wait) - 1e-4) << "seed " << seed << ", wait " << wait;
    // Time moves in whole steps, so the firing update may overshoot the wait, but by less than one
    // step.
    EXPECT_LT(idle, double(wait) + backend.Step()) << "seed " << seed << ", wait " << wait;
    // The trigger set during one frame is acted on by the animator in the next.
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), "Extra");
    TearDown();
  }
}

TEST_F(SoldierIdleTest, KeepsFiringWhileTheAnimatorStaysInIdle) {
  SoldierAnimControl behaviour;
  Engine::GameObject figure("Figure");
  Engine::Animator& animator = figure.AddComponent<Engine::Animator>();
  behaviour.OnStateEnter(animator);
  // The behaviour is not attached to this animator; it is driven by hand, and each call sees the
  // time step left by this frame.
  Frames(1);  // a frame time for the updates below
  int updates = 0;
  while (!animator.IsTriggerSet("Extra") && updates < 10000) {
    behaviour.OnStateUpdate(animator);
    ++updates;
  }
  ASSERT_TRUE(animator.IsTriggerSet("Extra"));
  animator.ResetTrigger("Extra");
  // One update is enough, because firing does not restart the timer.
  behaviour.OnStateUpdate(animator);
  EXPECT_TRUE(animator.IsTriggerSet("Extra"));
  // Entering again starts a new wait.
  behaviour.OnStateEnter(animator);
  // The trigger is still set from the update before the new entry; left alone, it would hide
  // whether the next update fires. That single step is far short of the 4 s minimum.
  animator.ResetTrigger("Extra");
  behaviour.OnStateUpdate(animator);
  EXPECT_FALSE(animator.IsTriggerSet("Extra"));
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
