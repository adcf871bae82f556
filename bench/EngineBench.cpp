// The engine's own costs, apart from any game rule: building the hard board's
// scene from text already in memory, one component reading its fields, and a
// frame in which one object of a large hierarchy is shown or hidden.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "engine/Assets.h"
#include "engine/FieldReader.h"
#include "engine/Logger.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/GameComponents.h"

namespace {

constexpr const char* kHardBoardFile = "scenes/Map_11X17_1.json";

void FreshWorld(Engine::HeadlessBackend& backend) { FreshBenchWorld(backend); }

// Objects, components and field reads only: no file, no activation, no frame.
void BM_BuildHardBoardFromText(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  FreshWorld(backend);
  std::string text;
  if (!Engine::Assets::Read(kHardBoardFile, text)) {
    state.SkipWithError("the hard board's scene file is missing");
    return;
  }
  for (auto _ : state) {
    // Not loaded: built aside, as the world does.
    auto scene = std::make_unique<Engine::Scene>("bench", 1000);
    std::string error;
    if (!Engine::BuildSceneFromJson(kHardBoardFile, text, *scene, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(scene->RootCount());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  Engine::World::Reset();
}
BENCHMARK(BM_BuildHardBoardFromText)->Unit(benchmark::kMillisecond);

// The board's most common component: every field of a tile's number figure.
void BM_ReadMeshRendererFields(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  FreshWorld(backend);
  const auto fields = nlohmann::json::parse(
      R"({"type": "MeshRenderer", "mesh": "BevelBox", "color": "#7f9fc4", "shading": "Unlit", "text": "3"})");
  Engine::GameObject owner("Figure");
  Engine::MeshRenderer renderer;
  for (auto _ : state) {
    Engine::FieldReader reader(
        fields, [] { return std::string("object.components[0]"); }, owner);
    renderer.ReadFields(reader);
    benchmark::DoNotOptimize(reader.UnreadKeys().empty());
  }
  Engine::World::Reset();
}
BENCHMARK(BM_ReadMeshRendererFields);

// Shows or hides one child every frame.
class Blinker : public Engine::Component {
 protected:
  void OnUpdate() override {
    Engine::Transform& t = GetTransform();
    const size_t index = static_cast<size_t>(Engine::Time::FrameCount()) % t.ChildCount();
    Engine::GameObject& child = t.GetChild(index).GetGameObject();
    child.SetActive(!child.ActiveSelf());
  }
};

// 200 groups of ten objects with a mesh each (no per-frame steps).
void BM_ShowHideFrame(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  FreshWorld(backend);
  Engine::World::Get().CreateScene("bench");
  Engine::GameObject& root = Engine::GameObject::Create("Root");
  for (int g = 0; g < 200; ++g) {
    Engine::GameObject& group = Engine::GameObject::Create("Group", &root.GetTransform());
    for (int i = 0; i < 10; ++i)
      Engine::GameObject::Create("Part", &group.GetTransform()).AddComponent<Engine::MeshRenderer>();
  }
  root.AddComponent<Blinker>();
  Engine::RunFrames(backend, 10);  // settle: the meshes drop out of the frame steps
  for (auto _ : state) Engine::RunFrames(backend, 1);
  Engine::World::Reset();
}
BENCHMARK(BM_ShowHideFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
