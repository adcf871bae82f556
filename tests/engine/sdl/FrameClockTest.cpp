/*
 * Runs the frame clock on a hand-moved time source, so deltas and sleeps can be checked exactly
 * without real waiting. The tests advance the fake time by a frame's work and call Next(), which
 * may sleep and so move the same time further.
 */
#include "engine/sdl/FrameClock.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// A clock that moves only when told to, or when the frame clock sleeps.
struct FakeTime {
  double now = 100.0;
  double slept = 0.0;
  FrameClock Make(double hz, bool vsync) {
    // Both callbacks hold a pointer to this object, so it must outlive the clock and stay where it
    // is.
    return FrameClock(
        hz, vsync, [this] { return now; },
        [this](double s) {
          now += s;
          slept += s;
        });
  }
};

TEST(FrameClock, AStallNeverReportsMoreThanATenthOfASecond) {
  FakeTime time;
  FrameClock clock = time.Make(60, true);
  time.now += 1.0 / 60;
  EXPECT_NEAR(clock.Next(), 1.0 / 60, 1e-9);
  time.now += 2.5;
  EXPECT_DOUBLE_EQ(clock.Next(), FrameClock::kMaxDelta);
  // The rest of the 2.5 s stall is dropped, not spread over later frames.
  time.now += 0.02;
  EXPECT_NEAR(clock.Next(), 0.02, 1e-9);
}

TEST(FrameClock, WithoutVsyncQuickFramesAreHeldToTheRefreshRate) {
  FakeTime time;
  FrameClock clock = time.Make(50, false);
  EXPECT_TRUE(clock.Capping());
  for (int frame = 0; frame < 10; ++frame) {
    time.now += 0.005;  // the frame's work
    EXPECT_NEAR(clock.Next(), 0.02, 1e-9);
  }
  // At 50 Hz a frame lasts 20 ms; 5 ms of work leaves 15 ms to sleep.
  EXPECT_NEAR(time.slept, 10 * 0.015, 1e-9);
}

TEST(FrameClock, SlowFramesAreNotSleptOnAndALongStallRestartsTheSchedule) {
  FakeTime time;
  FrameClock clock = time.Make(0, false);  // unknown refresh: 60 Hz
  time.now += 0.03;
  EXPECT_NEAR(clock.Next(), 0.03, 1e-9);
  time.now += 1.0;
  clock.Next();
  double before = time.slept;
  time.now += 0.001;
  EXPECT_NEAR(clock.Next(), 1.0 / 60, 1e-9) << "paced from the stall, not racing to catch up";
  EXPECT_NEAR(time.slept - before, 1.0 / 60 - 0.001, 1e-9);
}

TEST(FrameClock, VsyncThatDoesNotWaitIsReplacedBySleeping) {
  FakeTime broken;
  FrameClock clock = broken.Make(60, true);
  // Frames 2 ms apart cannot have waited for a 60 Hz display, so the clock must start sleeping by
  // itself within 40 of them.
  for (int frame = 0; frame < 40; ++frame) {
    broken.now += 0.002;
    clock.Next();
  }
  EXPECT_TRUE(clock.Capping());

  FakeTime working;
  FrameClock paced = working.Make(60, true);
  for (int frame = 0; frame < 40; ++frame) {
    working.now += 1.0 / 60;
    paced.Next();
  }
  EXPECT_FALSE(paced.Capping());
  EXPECT_EQ(working.slept, 0.0);
}

}  // namespace
}  // namespace Engine
