// The end of a play: a loss the moment a mine opens, a win found by the
// periodic clear check. Each happens once; both lock input for good.
#include "board/MapManager.h"

#include "engine/Application.h"

namespace Orvel::MineSweeper {

bool MapManager::FailMap() {
  if (mapState != MapState::Playing) return false;
  mapState = MapState::Fail;
  LockInput();
  if (cameraShake && !Engine::Application::ReducedMotion()) cameraShake();
  RaiseCue({BoardCue::Kind::MineExploded});
  CrashAllTiles();
  playEnded.Invoke(MapState::Fail);
  return true;
}

void MapManager::CrashAllTiles() {
  for (Tile* tile : tiles)
    if (tile->IsMine()) tile->DestroyFinal();
}

// Has no end of its own: UnlockInput starts it and LockInput stops it by name.
Engine::Routine MapManager::StartCheckClear(float delay) {
  for (;;) {
    co_await Engine::WaitForSeconds{delay};
    CheckClearCondition();
  }
}

void MapManager::CheckClearCondition() {
  // With 81 cells and 10 mines, safe is 71. The second test wins as soon as one tap's flood count
  // covers them all, before the timed cascade has opened them.
  const int safe = NoAllTiles() - noMines;
  if (NoDistroyedTiles() == safe || noDestroyableTiles == safe) ClearMap();
}

void MapManager::ClearMap() {
  if (mapState != MapState::Playing) return;
  mapState = MapState::Clear;
  LockInput();
  PlayAfterClear();
  playEnded.Invoke(MapState::Clear);
}

// Flags the remaining mines, then opens the remaining safe tiles. Destroy is called directly, so
// no cascade starts; a safe tile with a flag stays closed.
void MapManager::PlayAfterClear() {
  for (Tile* tile : tiles)
    if (!tile->HasFlag() && !tile->IsDestroyed() && tile->IsMine()) tile->InstallFlag();
  for (Tile* tile : tiles)
    if (!tile->HasFlag() && !tile->IsDestroyed() && !tile->IsMine()) tile->Destroy();
}

}  // namespace Orvel::MineSweeper
