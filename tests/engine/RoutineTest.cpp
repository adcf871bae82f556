// Timed continuations: when a wait ends, how often a routine resumes, and how
// routines stop.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
class Host : public Component {};

// Logs the frame of the first step and the frame of the resume, so the gap between the two entries
// is the wait measured in frames.
Routine WaitOnce(double seconds, std::vector<int64_t>& frames) {
  frames.push_back(Time::FrameCount());
  co_await WaitForSeconds{seconds};
  frames.push_back(Time::FrameCount());
}

// The loop has no exit, so count equals one for the first step plus one for each resume. The
// coroutine keeps a reference, not a copy, so the caller's counter must outlive the last resume.
Routine Ticker(int& count, double wait = 0.0) {
  for (;;) {
    ++count;
    co_await WaitForSeconds{wait};
  }
}

struct SetOnExit {
  bool& flag;
  ~SetOnExit() { flag = true; }
};

Routine GuardedTicker(bool& frameDestroyed, int& count) {
  // The loop below is never left, so this destructor can run only when the suspended coroutine
  // frame itself is destroyed.
  SetOnExit guard{frameDestroyed};
  for (;;) {
    ++count;
    co_await WaitForSeconds{0.0};
  }
}

Routine StopsItselfAfterOneWait(Component& owner, std::vector<std::string>& log) {
  log.push_back("start");
  co_await WaitForSeconds{0.0};
  owner.StopRoutine("Self");
  log.push_back("after stop");
  co_await WaitForSeconds{0.0};
  log.push_back("resumed");
}

Routine StopsItselfAtOnce(Component& owner, std::vector<std::string>& log) {
  // This runs inside StartRoutine, before that call has returned, so the stop must already find
  // the routine under its name.
  owner.StopRoutine("Self");
  log.push_back("after stop");
  co_await WaitForSeconds{0.0};
  log.push_back("resumed");
}

Routine StartsAnother(Component& owner, int& inner) {
  co_await WaitForSeconds{0.0};
  owner.StartRoutine("Inner", Ticker(inner));
}

class RoutineTest : public EngineTest {
 protected:
  Host& NewHost(const std::string& name = "Host") { return GameObject::Create(name).AddComponent<Host>(); }
};

struct WaitCase {
  double seconds;
  // Counted from the frame in which the wait starts, so 1 means the very next frame.
  int framesLater;
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesInTheFirstLaterFrameWhoseClockReachesTheEnd) {
  const WaitCase c = GetParam();
  std::vector<int64_t> frames;
  Host& host = NewHost();
  Recorder& starter = GameObject::Create("Starter").AddComponent<Recorder>();
  starter.onUpdate = [&](Recorder& self) {
    // Starting from inside the update of frame 5 fixes the frame and clock value that the wait
    // counts from.
    if (Time::FrameCount() != 5) return;
    host.StartRoutine(WaitOnce(c.seconds, frames));
    self.onUpdate = nullptr;
  };
  Frames(5);
  ASSERT_EQ(frames, (std::vector<int64_t>{5})) << "the first step runs inside StartRoutine";
  // The three spare frames let a late resume show up as a wrong frame number instead of a missing
  // entry.
  Frames(c.framesLater + 3);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], 5 + c.framesLater) << "wait of " << c.seconds << " s";
}

// Each expected count is the wait times 60, rounded up, with a minimum of one frame. 0.0167 s is
// just over 1/60 s, so it needs 2 frames; 0.0333 s is just under 2/60 s and also needs 2; 0.33 s
// is 19.8 steps and needs 20.
INSTANTIATE_TEST_SUITE_P(FixedStepOf60, RoutineWaitTest,
                         ::testing::Values(WaitCase{0.0, 1}, WaitCase{1.0 / 60.0, 1}, WaitCase{0.0167, 2},
                                           WaitCase{0.0333, 2}, WaitCase{0.05, 3}, WaitCase{0.33, 20},
                                           WaitCase{0.5, 30}));

TEST_F(RoutineTest, WaitStartedBetweenFramesCountsFromTheLastFrame) {
  std::vector<int64_t> frames;
  Frames(3);
  NewHost().StartRoutine(WaitOnce(0.0333, frames));
  Frames(4);
  // The wait starts at 3/60 = 0.05 s and ends at 0.0833 s. Frame 4 stands at 0.0667 s, which is
  // too early, and frame 5 at 0.08333 s is the first to reach the end.
  EXPECT_EQ(frames, (std::vector<int64_t>{3, 5}));
}

TEST_F(RoutineTest, ResumesAtMostOncePerFrame) {
  int count = 0;
  NewHost().StartRoutine(Ticker(count));
  EXPECT_EQ(count, 1);
  Frames(10);
  EXPECT_EQ(count, 11);
}

TEST_F(RoutineTest, LongFrameResumesAShortWaitOnlyOnce) {
  int count = 0;
  NewHost().StartRoutine(Ticker(count, 0.1));
  World().SetFixedStep(0.0);  // the clock follows each frame's own length
  // Ten waits of 0.1 s fit into each one-second frame, yet each frame gives one resume: 1 first
  // step + 3 frames = 4.
  for (int i = 0; i < 3; ++i) World().Frame(1.0, {});
  EXPECT_EQ(count, 4);
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatNameOnThatComponent) {
  int aBlink = 0, aOther = 0, bBlink = 0;
  Host& a = NewHost("A");
  Host& b = NewHost("B");
  a.StartRoutine("Blink", Ticker(aBlink));
  a.StartRoutine("Other", Ticker(aOther));
  b.StartRoutine("Blink", Ticker(bBlink));
  Frames(1);
  a.StopRoutine("Blink");
  Frames(3);
  // Blink on A had its first step and one resume before the stop. The other two go on through all
  // four frames: 1 + 1 + 3 = 5.
  EXPECT_EQ(aBlink, 2);
  EXPECT_EQ(aOther, 5);
  EXPECT_EQ(bBlink, 5);
  EXPECT_EQ(World().RunningRoutineCount(), 2u);

  a.StopAllRoutines();
  Frames(1);
  EXPECT_EQ(aOther, 5);
  EXPECT_EQ(bBlink, 6);
}

TEST_F(RoutineTest, RoutineStoppingItselfFinishesItsStepAndNeverResumes) {
  using Steps = std::vector<std::string>;
  Host& host = NewHost();
  Steps later, atOnce;
  host.StartRoutine("Self", StopsItselfAfterOneWait(host, later));
  Frames(5);
  EXPECT_EQ(later, (Steps{"start", "after stop"}));

  host.StartRoutine("Self", StopsItselfAtOnce(host, atOnce));
  EXPECT_EQ(atOnce, (Steps{"after stop"}));
  Frames(5);
  EXPECT_EQ(atOnce, (Steps{"after stop"}));
  EXPECT_EQ(World().RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineStartedFromARoutineRunsItsFirstStepAtOnce) {
  int inner = 0;
  Host& host = NewHost();
  host.StartRoutine(StartsAnother(host, inner));
  Frames(1);
  EXPECT_EQ(inner, 1);
  // The inner first step ran during frame 1 without a second resume in that same frame, so three
  // more frames give 4.
  Frames(3);
  EXPECT_EQ(inner, 4);
}

struct DestroyCase {
  const char* what;
  bool wholeObject;
};

class RoutineOwnerTest : public RoutineTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(RoutineOwnerTest, RoutinesEndWhenTheirComponentIsDestroyed) {
  bool frameDestroyed = false;
  int count = 0;
  Host& host = NewHost();
  host.StartRoutine(GuardedTicker(frameDestroyed, count));
  Frames(2);
  if (GetParam().wholeObject) Destroy(&host.GetGameObject());
  else Destroy(&host);
  // The checks wait for one more frame, so the test does not demand that Destroy takes effect
  // inside the call.
  Frames(1);
  EXPECT_TRUE(frameDestroyed) << "the coroutine's frame is freed with its owner";
  EXPECT_EQ(World().RunningRoutineCount(), 0u);
  const int countAtDeath = count;
  Frames(3);
  EXPECT_EQ(count, countAtDeath);
}

INSTANTIATE_TEST_SUITE_P(Owners, RoutineOwnerTest,
                         ::testing::Values(DestroyCase{"component", false}, DestroyCase{"object", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(RoutineTest, FixedStepClockIsExact) {
  Frames(120);
  // The comparison is exact on purpose: a clock that kept adding a rounded 1/60 could drift away
  // from 2.0 over 120 frames.
  EXPECT_EQ(Time::Now(), 2.0);
  EXPECT_EQ(Time::FrameCount(), 120);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 60.0f);
}

}  // namespace
