#pragma once
// A fresh world on the headless backend with the windows' components, and
// scenes built from JSON text (which may place the real panel prefabs).
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "SceneLookup.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "ui/WindowComponents.h"

namespace Orvel::MineSweeper::testing {

class WindowSceneTest : public ::testing::Test, protected SceneTesting::SceneLookup {
 protected:
  void SetUp() override {
    Engine::World::Reset();
    Engine::World& world = Engine::World::Get();
    world.SetBackend(&backend);
    world.SetFixedStep(backend.Step());
    RegisterWindowComponents(world.Registry());
    world.SetSceneBuilder([this](const std::string& name, Engine::Scene& scene, std::string& error) {
      const auto it = scenes.find(name);
      if (it == scenes.end()) {
        error = "no test scene named '" + name + "'";
        return false;
      }
      return Engine::BuildSceneFromJson(name + ".json", it->second, scene, error);
    });
  }
  void TearDown() override { Engine::World::Reset(); }

  // Loads a scene of one "UI" canvas holding the given objects.
  Engine::Scene& LoadCanvas(const std::string& childrenJson) {
    return LoadScene("canvas", R"({"objects": [{"name": "UI", "components": [
        {"type": "Canvas", "referenceResolution": [1080, 1920]},
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
      "children": [)" + childrenJson +
                                   "]}]}");
  }
  Engine::Scene& LoadScene(const std::string& name, std::string json) {
    scenes[name] = std::move(json);
    std::string error;
    if (!Engine::World::Get().LoadSceneNow(name, error)) throw std::runtime_error(error);
    return *Engine::World::Get().LoadedScenes().back();
  }

  void Frames(int count) { Engine::RunFrames(backend, count); }

  // Presses and releases the pointer at the centre of a widget, as a finger would.
  void Click(const Engine::Scene& scene, const std::string& path) {
    const Engine::Rect r = On<Engine::RectTransform>(scene, path).ScreenRect();
    const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    backend.QueuePointer(Engine::PointerAction::Down, centre);
    Frames(1);
    backend.QueuePointer(Engine::PointerAction::Up, centre);
    Frames(1);
  }

  Engine::HeadlessBackend backend;
  std::map<std::string, std::string> scenes;
};

}  // namespace Orvel::MineSweeper::testing
