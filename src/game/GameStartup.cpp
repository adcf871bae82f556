#include "game/GameStartup.h"

#include "engine/Render.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "game/GameComponents.h"
#include "game/GameManager.h"

namespace Orvel::MineSweeper {

std::vector<std::string> BoardSceneNames() {
  std::vector<std::string> names;
  for (MapSize size : {MapSize::Easy, MapSize::Normal, MapSize::Hard})
    for (int layout = 1; layout <= GameManager::BoardLayouts; ++layout)
      names.push_back(GameManager::BoardSceneName(size, layout));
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
  for (const std::string& name : BoardSceneNames()) {
    Engine::Scene probe(name, -1);
    if (!Engine::BuildSceneFromAsset(name, probe, error)) return false;
  }
  return true;
}

}  // namespace Orvel::MineSweeper
