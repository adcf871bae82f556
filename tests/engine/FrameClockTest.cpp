/*
 * Drives FrameClock with a clock moved by hand, so stalls, waits and sleeps have exact lengths and
 * no test really sleeps. A test adds a frame's work to FakeTime's now and calls Next(), which
 * returns the frame's length and may call the sleep callback. That callback moves the same clock
 * on and totals the time in slept, so the returned length and the time slept can be checked
 * against each other.
 */
#include "engine/FrameClock.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// A clock that moves only when told to, or when the frame clock sleeps.
struct FakeTime {
  double now = 100.0;
  double slept = 0.0;
  // Both callbacks hold this FakeTime by pointer, so it has to stay in place and outlive the clock
  // made from it.
  FrameClock Make(double hz, FrameClock::Pacing pacing) {
    return FrameClock(
        hz, pacing, [this] { return now; },
        [this](double s) {
          now += s;
          slept += s;
        });
  }
};

using Pacing = FrameClock::Pacing;

TEST(FrameClock, AStallIsCutToATenthOfASecondButTimeWaitedForEventsIsNot) {
  struct Case {
    Pacing pacing;
    // Time waited raises the limit instead of being cut: with 2 s waited the limit is 2.1 s, so a
    // 2.5 s stall gives 2.1 and a 1.5 s one stays 1.5.
    double stall, waited, want;
  } cases[] = {
      {Pacing::Vsync, 2.5, 0.0, FrameClock::kMaxDelta},        {Pacing::Sleep, 2.5, 0.0, FrameClock::kMaxDelta},
      {Pacing::Caller, 2.5, 0.0, FrameClock::kMaxDelta},       {Pacing::Vsync, 2.5, 2.0, FrameClock::kMaxDelta + 2.0},
      {Pacing::Caller, 2.5, 2.0, FrameClock::kMaxDelta + 2.0}, {Pacing::Caller, 1.5, 2.0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pacing " << int(c.pacing) << ", stall " << c.stall << ", waited " << c.waited);
    FakeTime time;
    FrameClock clock = time.Make(60, c.pacing);
    time.now += 1.0 / 60;
    EXPECT_NEAR(clock.Next(), 1.0 / 60, 1e-9);
    time.now += c.stall;
    EXPECT_NEAR(clock.Next(c.waited), c.want, 1e-9);
    // Next() may sleep before it returns, so what it sleeps from here on is added to the expected
    // 0.02.
    double slept = time.slept;
    time.now += 0.02;
    EXPECT_NEAR(clock.Next(), 0.02 + (time.slept - slept), 1e-9) << "the frame after counts from the stall's end";
  }
}

TEST(FrameClock, RestartCountsFromThenAndACallerPacedClockNeverSleeps) {
  FakeTime time;
  FrameClock clock = time.Make(60, Pacing::Caller);
  for (int frame = 0; frame < 40; ++frame) {
    time.now += 0.002;  // a browser that hands out frames quicker than the display
    EXPECT_NEAR(clock.Next(), 0.002, 1e-9);
  }
  EXPECT_FALSE(clock.Capping()) << "the caller paces: no vsync check turns sleeping on";
  EXPECT_EQ(time.slept, 0.0);
  time.now += 30.0;  // the page was hidden
  clock.Restart();
  time.now += 0.01;
  EXPECT_NEAR(clock.Next(), 0.01, 1e-9) << "the time away is no frame's";
}

TEST(FrameClock, WithoutVsyncQuickFramesAreHeldToTheRefreshRate) {
  FakeTime time;
  FrameClock clock = time.Make(50, Pacing::Sleep);
  EXPECT_TRUE(clock.Capping());
  for (int frame = 0; frame < 10; ++frame) {
    time.now += 0.005;  // the frame's work
    // At 50 Hz a frame lasts 0.02 s, so 0.005 s of work leaves 0.015 s to sleep.
    EXPECT_NEAR(clock.Next(), 0.02, 1e-9);
  }
  EXPECT_NEAR(time.slept, 10 * 0.015, 1e-9);
}

TEST(FrameClock, SlowFramesAreNotSleptOnAndALongStallRestartsTheSchedule) {
  FakeTime time;
  FrameClock clock = time.Make(0, Pacing::Sleep);  // unknown refresh: 60 Hz
  // Longer than 1/60 s, so there is nothing left to sleep.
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
  FrameClock clock = broken.Make(60, Pacing::Vsync);
  for (int frame = 0; frame < 40; ++frame) {
    broken.now += 0.002;
    // The result is not checked, since the clock may go over to sleeping partway through these 40
    // frames.
    clock.Next();
  }
  EXPECT_TRUE(clock.Capping());

  FakeTime working;
  FrameClock paced = working.Make(60, Pacing::Vsync);
  for (int frame = 0; frame < 40; ++frame) {
    working.now += 1.0 / 60;
    paced.Next();
  }
  EXPECT_FALSE(paced.Capping());
  EXPECT_EQ(working.slept, 0.0);
}

}  // namespace
}  // namespace Engine
