#pragma once
// Shared set-up for the engine tests: a fresh world on a headless backend, scenes
// built from JSON strings, and a component that writes its lifecycle to a log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "SceneLookup.h"
#include "engine/Assets.h"
#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/headless/HeadlessBackend.h"

namespace EngineTesting {

// Every Recorder appends "Label:Hook" here.
inline std::vector<std::string>& EventLog() {
  static std::vector<std::string> log;
  return log;
}

inline size_t CountEvents(const std::string& entry) {
  const auto& log = EventLog();
  return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

inline size_t IndexOfEvent(const std::string& entry) {
  const auto& log = EventLog();
  return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

// Entries of the log that end in ":<hook>", in order.
inline std::vector<std::string> EventsOf(const std::string& hook) {
  std::vector<std::string> out;
  const std::string suffix = ":" + hook;
  for (const auto& e : EventLog())
    if (e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(e.substr(0, e.size() - suffix.size()));
  return out;
}

class Recorder : public Engine::Component {
 public:
  // An optional extra step each frame, run after the hook is logged; it may
  // clear itself.
  std::function<void(Recorder&)> onUpdate;
  bool deactivateOnCreate = false;

  std::string Label() const { return label_.empty() ? GetGameObject().Name() : label_; }
  void Mark(int arg) { Write("Mark(" + std::to_string(arg) + ")"); }
  void Ping() { Write("Ping"); }

  void ReadFields(Engine::FieldReader& f) override {
    f.String("label", label_);
    f.Bool("deactivateOnCreate", deactivateOnCreate);
    std::string child;
    f.String("requireChild", child);
    if (!child.empty()) f.RequireChild(child);
  }

 protected:
  void OnCreate() override {
    Write("OnCreate");
    if (deactivateOnCreate) GetGameObject().SetActive(false);
  }
  void OnEnable() override { Write("OnEnable"); }
  void OnDisable() override { Write("OnDisable"); }
  void OnFirstFrame() override { Write("OnFirstFrame"); }
  void OnUpdate() override {
    Write("OnUpdate");
    std::function<void(Recorder&)> step = onUpdate;  // a copy: the step may replace itself
    if (step) step(*this);
  }
  void OnApplicationPause(bool paused) override { Write(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationQuit() override { Write("Quit"); }
  void OnDestroy() override { Write("OnDestroy"); }

 private:
  void Write(const std::string& hook) { EventLog().push_back(Label() + ":" + hook); }
  std::string label_;
};

// A second recording type, so FindFirst has something to tell apart.
class Manager : public Recorder {};

// Points the assets folder at tests/engine/data while it lives.
class TestAssets {
 public:
  TestAssets() : saved_(Engine::Assets::Folder()) {
    Engine::Assets::SetFolder(std::filesystem::path(MS3D_TEST_DATA) / "engine" / "data");
  }
  ~TestAssets() { Engine::Assets::SetFolder(saved_); }
  TestAssets(const TestAssets&) = delete;
  TestAssets& operator=(const TestAssets&) = delete;

 private:
  std::filesystem::path saved_;
};

class EngineTest : public ::testing::Test, protected SceneTesting::SceneLookup {
 protected:
  void SetUp() override {
    Engine::World::Reset();
    EventLog().clear();
    Engine::World& w = World();
    w.SetBackend(&backend_);
    w.SetFixedStep(backend_.Step());
    w.Registry().Register<Recorder>("Recorder").Method("Mark", &Recorder::Mark).Method("Ping", &Recorder::Ping);
    w.Registry().Register<Manager>("Manager");
    w.SetSceneBuilder(
        [this](const std::string& name, Engine::Scene& scene, std::string& error) {
          auto it = scenes_.find(name);
          if (it == scenes_.end()) {
            error = "no test scene named '" + name + "'";
            return false;
          }
          return Engine::BuildSceneFromJson(name + ".json", it->second, scene, error);
        },
        [this](const std::string& name) { return pendingScenes_.contains(name); });
  }
  void TearDown() override { Engine::World::Reset(); }

  static Engine::World& World() { return Engine::World::Get(); }
  void AddScene(const std::string& name, std::string json) { scenes_[name] = std::move(json); }
  // A scene whose asset has yet to arrive; Arrive() delivers it.
  void AddPendingScene(const std::string& name, std::string json) {
    AddScene(name, std::move(json));
    pendingScenes_.insert(name);
  }
  void Arrive(const std::string& name) { pendingScenes_.erase(name); }
  Engine::Scene& LoadNow(const std::string& name) {
    std::string error;
    EXPECT_TRUE(World().LoadSceneNow(name, error)) << error;
    auto scenes = World().LoadedScenes();
    return *scenes.back();
  }
  void Frames(int count) { Engine::RunFrames(backend_, count); }
  // The tagged camera the world is drawn through, looking down -z from `position`.
  static Engine::Camera& AddMainCamera(glm::vec3 position = {0, 0, 10}) {
    Engine::GameObject& camera = Engine::GameObject::Create("Main Camera");
    camera.SetTag("MainCamera");
    camera.GetTransform().SetLocalPosition(position);
    return camera.AddComponent<Engine::Camera>();
  }

  Engine::HeadlessBackend backend_;
  std::map<std::string, std::string> scenes_;
  std::set<std::string> pendingScenes_;
};

}  // namespace EngineTesting
