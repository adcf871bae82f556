// Lazy singletons and the game-manager base's state transition and saves.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "framework/GameManagerBase.h"
#include "framework/MonoSingleton.h"

namespace Kivo::Core {
namespace {

// Adds nothing to its base; it only gives the lookup a component type of its own to search for.
class Probe : public MonoSingleton<Probe> {};

// The world is emptied before and after each test, so that no component of an earlier test can be
// found by Instance().
class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::World::Reset();
    scene = &Engine::World::Get().CreateScene("main");
  }
  void TearDown() override { Engine::World::Reset(); }
  Engine::GameObject& Spawn(const char* name) { return Engine::GameObject::Create(name); }
  // One frame at 60 per second. The tests need it for a Destroy to show its effect and for work
  // done on the first frame, such as loading.
  void EndFrame() { Engine::World::Get().Frame(1.0 / 60.0, {}); }
  Engine::Scene* scene = nullptr;
};

// The first lookup finds nothing, and that result is not kept: the component added afterwards is
// found. The second one exists before the first is destroyed, so the new search has something to
// find.
TEST_F(SingletonTest, FindsLazilyHoldsWhileAliveAndSearchesAgainAfterDestruction) {
  EXPECT_EQ(Probe::Instance(), nullptr);
  Probe& first = Spawn("A").AddComponent<Probe>();
  EXPECT_EQ(Probe::Instance(), &first);
  Probe& second = Spawn("B").AddComponent<Probe>();
  EXPECT_EQ(Probe::Instance(), &first);  // held while it lives
  Engine::Destroy(&first.GetGameObject());
  EndFrame();
  EXPECT_EQ(Probe::Instance(), &second);
  Engine::Destroy(&second.GetGameObject());
  EndFrame();
  EXPECT_EQ(Probe::Instance(), nullptr);
}

enum class AppState { Zero, One, Two };

// One log shared by the status, the panels and the manager, so that the order of calls across all
// three can be compared as a single list.
struct Calls {
  std::vector<std::string> log;
};

class FakeStatus : public IGameStatus {
 public:
  explicit FakeStatus(Calls& calls) : calls_(calls) {}
  void Load() override { calls_.log.push_back("Load"); }
  void Save() override { calls_.log.push_back("Save"); }

 private:
  Calls& calls_;
};

class Panels : public UIManager<AppState> {
 public:
  Calls* calls = nullptr;
  std::function<AppState()> readState;
  int relayouts = 0;
  // Records the manager's state as read during the call, beside the state passed in. Equal numbers
  // prove that the state was stored before the panels were told.
  void ChangePanel(AppState s) override {
    calls->log.push_back("ChangePanel " + std::to_string(int(s)) + " state " + std::to_string(int(readState())));
  }

 protected:
  // Counts the layouts and notes the safe area each was made for in the inherited lastSafeArea.
  void RefreshSafeArea() override {
    ++relayouts;
    lastSafeArea = Engine::World::Get().Screen().safeArea;
  }
};

class Manager : public GameManager<Manager, AppState> {
 public:
  Calls* calls = nullptr;
  // The status is handed over for the manager to own, while the panels stay a component of their
  // own object and are passed as a plain pointer.
  void Wire(Panels& panels) {
    SetGameStaus(std::make_unique<FakeStatus>(*calls));
    SetUIManager(&panels);
  }

 protected:
  void ChangeState(AppState s) override { calls->log.push_back("ChangeState " + std::to_string(int(s))); }
};

// A manager wired to a status and an interface that both record into `calls`.
Manager& SpawnManager(Calls& calls) {
  Manager& manager = Engine::GameObject::Create("Manager").AddComponent<Manager>();
  Panels& panels = Engine::GameObject::Create("UI").AddComponent<Panels>();
  // Must come before Wire, which dereferences the manager's log pointer to build the status.
  manager.calls = panels.calls = &calls;
  panels.readState = [&manager] { return manager.State(); };
  manager.Wire(panels);
  return manager;
}

TEST_F(SingletonTest, TransitionStoresThenShowsThenReacts) {
  Calls calls;
  Manager& manager = SpawnManager(calls);
  manager.TransitionState(AppState::Two);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"ChangePanel 2 state 2", "ChangeState 2"}));
  calls.log.clear();
  // SetState tells neither the panels nor the manager's own reaction, so the cleared log stays
  // empty.
  manager.SetState(AppState::One);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(Manager::Instance(), &manager);
}

TEST_F(SingletonTest, PauseSavesResumeLoadsAndQuitSaves) {
  Calls calls;
  Manager& manager = SpawnManager(calls);
  EndFrame();  // first frame: Load
  Engine::World::Get().SendPause(true);
  Engine::World::Get().SendPause(false);
  Engine::World::Get().SendQuit();
  // Compared before the manager is destroyed, so the list covers just the first frame, the pause,
  // the resume and the quit.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"Load", "Save", "Load", "Save"}));
  Engine::Destroy(&manager.GetGameObject());
  EndFrame();
  EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST_F(SingletonTest, PanelsAreReLaidOnTheFirstFrameAndOncePerSafeAreaChange) {
  Calls calls;
  Manager& manager = SpawnManager(calls);
  auto* panels = dynamic_cast<Panels*>(manager.UIManager());
  ASSERT_NE(panels, nullptr);
  Engine::World& world = Engine::World::Get();
  const auto screenWith = [](Engine::Rect safeArea) { return Engine::ScreenInfo{1080, 1920, safeArea}; };
  // Set before the first frame, so that the first layout already uses this area and counts as one.
  world.SetScreenOverride(screenWith({0, 0, 1080, 1920}));
  EndFrame();
  EXPECT_EQ(panels->relayouts, 1);
  EndFrame();
  EndFrame();
  EXPECT_EQ(panels->relayouts, 1) << "an unchanged safe area lays nothing out again";
  world.SetScreenOverride(screenWith({0, 120, 1080, 1800}));
  EndFrame();
  EndFrame();
  EXPECT_EQ(panels->relayouts, 2);
  // Going back to an area seen earlier is a change too: the comparison is with the last one only.
  world.SetScreenOverride(screenWith({0, 0, 1080, 1920}));
  EndFrame();
  EXPECT_EQ(panels->relayouts, 3);
  // Width and height swap while the safe area stays exactly as it was, so only the screen size can
  // cause this layout.
  world.SetScreenOverride({1920, 1080, {0, 0, 1080, 1920}});
  EndFrame();
  EXPECT_EQ(panels->relayouts, 4) << "a new screen size lays the panels out again";
}

}  // namespace
}  // namespace Kivo::Core
