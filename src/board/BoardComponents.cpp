/*
 * Ties component names to their classes and exposes the board's input lock by method name.
 */
#include "board/BoardComponents.h"

#include "board/MapManager.h"
#include "board/Tile.h"

namespace Orvel::MineSweeper {

void RegisterBoardComponents(Engine::ComponentRegistry& registry) {
  registry.Register<Tile>("Tile");
  // The cast picks the public UnlockInput() over the private overload that takes a delay.
  registry.Register<MapManager>("MapManager")
      .Method("LockInput", &MapManager::LockInput)
      .Method("UnlockInput", static_cast<void (MapManager::*)()>(&MapManager::UnlockInput));
}

}  // namespace Orvel::MineSweeper
