/*
 * Starts the game in two steps: StartGame prepares the world and loads the first scene, then
 * CheckBoardScenes test-builds the boards, over several calls if files are still arriving; both
 * stop at the first failure.
 */
#include "game/GameStartup.h"

#include <algorithm>
#include <set>

#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "game/GameComponents.h"
#include "game/GameManager.h"

namespace Orvel::MineSweeper {

std::vector<std::string> BoardSceneNames() {
  std::vector<std::string> names;
  // Three sizes times layouts 1 to 3 give nine names, grouped by size with Easy first.
  for (MapSize size : {MapSize::Easy, MapSize::Normal, MapSize::Hard})
    for (int layout = 1; layout <= GameManager::BoardLayouts; ++layout)
      names.push_back(GameManager::BoardSceneName(size, layout));
  return names;
}

bool StartGame(std::string& error) {
  Engine::World& world = Engine::World::Get();
  RegisterGameComponents(world.Registry());
  world.SetSceneBuilder(Engine::AssetSceneBuilder(), Engine::SceneAssetPending);
  Engine::MaterialLibrary::Clear();
  if (!Engine::MaterialLibrary::Load(error)) return false;
  return world.LoadSceneNow(kFirstScene, error);
}

bool CheckBoardScenes(std::string& error) {
  static std::set<std::string> checked;
  for (const std::string& name : BoardSceneNames()) {
    if (checked.contains(name) || Engine::SceneAssetPending(name)) continue;
    Engine::Scene probe(name, -1);
    if (!Engine::BuildSceneFromAsset(name, probe, error)) return false;
    // Recorded only after a successful build, so a broken board is built and reported again on the
    // next call.
    checked.insert(name);
  }
  // Also true when pending boards were skipped; BoardScenesPending tells whether another call is
  // needed.
  return true;
}

bool BoardScenesPending() {
  const std::vector<std::string> names = BoardSceneNames();
  return std::any_of(names.begin(), names.end(), Engine::SceneAssetPending);
}

}  // namespace Orvel::MineSweeper
