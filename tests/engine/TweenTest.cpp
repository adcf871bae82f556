// Tweens: easing curves, completion, and tweens that die with their owner.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Tween.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
class Owner : public Component {};

// Each test gets a fresh owner object and drives `value_` through a tween tied to that owner, so
// destroying the owner is enough to test the tween's lifetime.
class TweenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    owner_ = &GameObject::Create("Owner").AddComponent<Owner>();
  }
  // The tween reads and writes `value_` through the two lambdas, so a test picks the start by
  // setting `value_` before the call. The returned reference lets the caller chain an ease or a
  // callback.
  Tween& TweenValue(float end, float seconds) {
    return Tweens().To(
        *owner_, [this] { return value_; }, [this](float v) { value_ = v; }, end, seconds);
  }
  Owner* owner_ = nullptr;
  float value_ = 0.0f;
};

struct EaseCase {
  Ease ease;
  float progress;
  float expected;  // from 0 to 1
};

class EaseTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTest, CurvesMatchTheirFormulas) {
  const EaseCase c = GetParam();
  EXPECT_NEAR(Evaluate(c.ease, c.progress, 0.0f, 1.0f), c.expected, 1e-6f);
  // A falling range shows that the curve is scaled by end minus start: QuadIn at 0.5 gives 10 - 4
  // * 0.25 = 9.
  EXPECT_NEAR(Evaluate(c.ease, c.progress, 10.0f, 6.0f), 10.0f - 4.0f * c.expected, 1e-5f);
}

// The InOut curves are sampled on both sides of the middle, since each half has its own formula.
// QuadInOut gives 2 * 0.25^2 = 0.125 at 0.25 and 1 - 2 * 0.25^2 = 0.875 at 0.75.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseTest,
    ::testing::Values(EaseCase{Ease::Linear, 0.3f, 0.3f}, EaseCase{Ease::QuadIn, 0.5f, 0.25f},
                      EaseCase{Ease::QuadOut, 0.5f, 0.75f}, EaseCase{Ease::QuadInOut, 0.25f, 0.125f},
                      EaseCase{Ease::QuadInOut, 0.75f, 0.875f}, EaseCase{Ease::CubicIn, 0.5f, 0.125f},
                      EaseCase{Ease::CubicOut, 0.5f, 0.875f}, EaseCase{Ease::CubicInOut, 0.25f, 0.0625f},
                      EaseCase{Ease::CubicInOut, 0.75f, 0.9375f}));

TEST_F(TweenTest, DefaultEaseIsQuadraticOut) {
  TweenValue(1.0f, 1.0f);
  // Thirty frames of 1/60 s are half of the duration, where quadratic out gives 1 - 0.5^2 = 0.75
  // and a linear tween would give 0.5.
  Frames(30);
  EXPECT_NEAR(value_, 0.75f, 1e-3f);
}

TEST_F(TweenTest, CubicInReachesItsEndExactlyOnTimeAndCompletesOnce) {
  value_ = 0.8f;
  int completions = 0;
  TweenValue(0.0f, 2.0f).SetEase(Ease::CubicIn).OnComplete([&] { ++completions; });
  Frames(60);
  // Half way, cubic in has covered 0.5^3 = 0.125 of the way from 0.8 to 0, which leaves 0.8 - 0.1
  // = 0.7.
  EXPECT_NEAR(value_, 0.7f, 1e-4f);
  EXPECT_EQ(completions, 0);
  Frames(60);
  // The comparison is exact, so the last step has to land on the end value itself and not on a
  // rounded neighbour.
  EXPECT_EQ(value_, 0.0f);
  EXPECT_EQ(completions, 1) << "a 2 s tween is done after 120 frames of 1/60 s";
  Frames(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens().Count(), 0u);
}

TEST_F(TweenTest, ThreeComponentTweenEndsOnItsTarget) {
  Transform& t = owner_->GetTransform();
  Tweens()
      .To(
          owner_->GetGameObject(), [&] { return t.LocalPosition(); }, [&](glm::vec3 p) { t.SetLocalPosition(p); },
          {3.0f, -1.0f, 2.0f}, 0.5f)
      .SetEase(Ease::Linear);
  // Fifteen frames are 0.25 s, half of the duration, so linear x stands at 1.5.
  Frames(15);
  EXPECT_NEAR(t.LocalPosition().x, 1.5f, 1e-3f);
  Frames(15);
  EXPECT_EQ(t.LocalPosition(), glm::vec3(3.0f, -1.0f, 2.0f));
}

TEST_F(TweenTest, TweenStopsWhenItsOwnerIsDestroyed) {
  int completions = 0;
  TweenValue(1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Frames(10);
  Destroy(&owner_->GetGameObject());
  Frames(1);
  // The value is read after the frame that follows Destroy, so the test does not depend on whether
  // the tween still moves within that frame.
  const float atDeath = value_;
  EXPECT_GT(atDeath, 0.0f);
  // Sixty more frames exceed the 50 the tween had left, so a surviving tween would have moved on
  // and completed.
  Frames(60);
  EXPECT_EQ(value_, atDeath);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tweens().Count(), 0u);
}

TEST_F(TweenTest, KilledTweenNeitherMovesNorCompletes) {
  int completions = 0;
  Tween& tween = TweenValue(1.0f, 1.0f).OnComplete([&] { ++completions; });
  Frames(5);
  const float atKill = value_;
  tween.Kill();
  Frames(60);
  EXPECT_EQ(value_, atKill);
  EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, CompletionMayStartTheNextTween) {
  bool reachedOne = false;
  TweenValue(1.0f, 0.25f).OnComplete([&] {
    // The end value must already be written when the callback runs, because the callback reads it
    // and the next tween starts from it.
    reachedOne = value_ == 1.0f;
    TweenValue(-1.0f, 0.25f);
  });
  // Two tweens of 15 frames use up all 30, so a second tween that began a frame late would not
  // have reached -1 yet.
  Frames(30);
  EXPECT_TRUE(reachedOne);
  EXPECT_EQ(value_, -1.0f);
  EXPECT_EQ(Tweens().Count(), 0u);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEndOnTheNextFrame) {
  int completions = 0;
  TweenValue(5.0f, 0.0f).OnComplete([&] { ++completions; });
  // Creating the tween must not write the value, even with no duration; the jump belongs to the
  // next frame's update.
  EXPECT_EQ(value_, 0.0f);
  Frames(1);
  EXPECT_EQ(value_, 5.0f);
  EXPECT_EQ(completions, 1);
}

}  // namespace
