// The play clock over long plays: a float summed frame by frame drifts by
// percents within a day and stops growing at 2^19 s (about six days).
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "framework/PlayTimer.h"

namespace Kivo::Core {
namespace {

class PlayTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::World::Reset();
    Engine::World::Get().CreateScene("main");
    timer = &Engine::GameObject::Create("Timer").AddComponent<PlayTimer>();
    timer->Init();
  }
  void TearDown() override { Engine::World::Reset(); }
  void Frames(long count, double seconds) {
    for (long i = 0; i < count; ++i) Engine::World::Get().Frame(seconds, {});
  }
  PlayTimer* timer = nullptr;
};

TEST_F(PlayTimerTest, AddsUpADayOfFramesAtSixtyAFrameWithoutDrift) {
  constexpr long kFramesPerHour = 60L * 60 * 60;
  Frames(24 * kFramesPerHour, 1.0 / 60.0);
  EXPECT_NEAR(timer->Time(), 86400.0, 0.01);
}

TEST_F(PlayTimerTest, KeepsCountingPastSixDays) {
  Frames(600, 1000.0);  // 600,000 s, beyond 2^19
  const float before = timer->Time();
  Frames(600, 1.0 / 60.0);
  EXPECT_NEAR(timer->Time() - before, 10.0, 0.1);
}

}  // namespace
}  // namespace Kivo::Core
