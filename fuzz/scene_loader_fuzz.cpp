// libFuzzer target: any bytes as a scene file, with every game component
// registered. The loader must either refuse the file with a message or build
// it; a built scene is then brought to life for a few frames (with a tap in
// the middle of the screen), so that the components face what they read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzScratch.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/save/SaveStore.h"
#include "game/GameComponents.h"

using fuzz::Scratch;

namespace {

namespace fs = std::filesystem;

Engine::HeadlessBackend& Backend() {
  static Engine::HeadlessBackend backend;
  return backend;
}

void FreshWorld(const std::string& text) {
  Engine::World::Reset();
  Engine::World& world = Engine::World::Get();
  world.SetBackend(&Backend());
  world.SetFixedStep(Backend().Step());
  Orvel::MineSweeper::RegisterGameComponents(world.Registry());
  world.SetSceneBuilder([&text](const std::string&, Engine::Scene& scene, std::string& error) {
    return Engine::BuildSceneFromJson("fuzz.json", text, scene, error);
  });
  Engine::Random::Seed(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Engine::SetLogQuiet(true);
  Engine::SetSaveFolder(Scratch());
  std::string error;
  if (!Engine::MaterialLibrary::Load(error)) {
    std::fprintf(stderr, "scene_loader_fuzz: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FreshWorld(text);
  std::string error;
  if (!Engine::World::Get().LoadSceneNow("fuzz", error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    Engine::World::Reset();
    return 0;
  }
  Engine::HeadlessBackend& backend = Backend();
  Engine::RunFrames(backend, 1);
  const Engine::ScreenInfo screen = backend.Screen();
  const glm::vec2 middle{screen.width * 0.5f, screen.height * 0.5f};
  backend.QueuePointer(Engine::PointerAction::Down, middle);
  Engine::RunFrames(backend, 1);
  backend.QueuePointer(Engine::PointerAction::Up, middle);
  Engine::RunFrames(backend, 2);
  Engine::World::Reset();
  return 0;
}
