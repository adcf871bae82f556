// The frame loop's own duties: a quit asked for by a signal or by Quit()
// reaches the game once, in a frame of its own; a failed start check stops it.
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <csignal>

#include "EngineFixture.h"

using namespace Engine;
using namespace EngineTesting;

namespace {

class QuitCounter : public Component {
 public:
  int quits = 0;
  int updates = 0;

 protected:
  void OnUpdate() override { ++updates; }
  void OnApplicationQuit() override { ++quits; }
};

using FrameLoopTest = EngineTest;

TEST_F(FrameLoopTest, EachEndingSignalMakesTheNextFrameAQuit) {
  FrameLoop::QuitOnSignals();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    World::Reset();
    World().SetBackend(&backend_);
    QuitCounter& counter = GameObject::Create("Game").AddComponent<QuitCounter>();
    FrameLoop loop(backend_);
    EXPECT_TRUE(loop.Step());
    std::raise(signal);
    EXPECT_TRUE(FrameLoop::SignalReceived());
    const int updates = counter.updates;
    EXPECT_FALSE(loop.Step());
    EXPECT_EQ(counter.quits, 1);
    EXPECT_EQ(counter.updates, updates) << "nothing runs in the quit frame";
    loop.Quit();
    EXPECT_EQ(counter.quits, 1) << "a game that has quit is not quit again";
    EXPECT_FALSE(FrameLoop::SignalReceived());
  }
}

TEST_F(FrameLoopTest, AFailedStartCheckStopsTheLoopAfterTheFirstFrame) {
  QuitCounter& counter = GameObject::Create("Game").AddComponent<QuitCounter>();
  FrameLoop loop(backend_);
  int checks = 0;
  loop.SetStartCheck([&] {
    ++checks;
    return counter.updates == 1;  // the title has had its first frame
  });
  EXPECT_TRUE(loop.Step());
  EXPECT_TRUE(loop.Step());
  EXPECT_EQ(checks, 1);

  FrameLoop failing(backend_);
  failing.SetStartCheck([] { return false; });
  EXPECT_FALSE(failing.Step());
  EXPECT_TRUE(failing.Failed());
  EXPECT_FALSE(failing.CheckStart()) << "checked once, failed for good";
}

}  // namespace
