#include "game/GameStartup.h"

#include "engine/Render.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "game/GameComponents.h"

namespace Orvel::MineSweeper {

const char* const* BoardSceneNames() {
  static const char* const names[] = {"Map_7X11_1", "Map_7X11_2",  "Map_7X11_3",  "Map_9X14_1",  "Map_9X14_2",
                                      "Map_9X14_3", "Map_11X17_1", "Map_11X17_2", "Map_11X17_3", nullptr};
  return names;
}

bool StartGame(std::string& error) {
  Engine::World& world = Engine::World::Get();
  RegisterGameComponents(world.Registry());
  world.SetSceneBuilder(Engine::AssetSceneBuilder());
  Engine::MaterialLibrary::Clear();
  if (!Engine::MaterialLibrary::Load(error)) return false;
  return world.LoadSceneNow("main", error);
}

bool CheckBoardScenes(std::string& error) {
  for (const char* const* name = BoardSceneNames(); *name; ++name) {
    Engine::Scene probe(*name, -1);
    if (!Engine::BuildSceneFromAsset(*name, probe, error)) return false;
  }
  return true;
}

}  // namespace Orvel::MineSweeper
