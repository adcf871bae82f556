// The end of a play: a loss the moment a mine opens, a win found by the
// periodic clear check. Each happens once; both lock input for good.
#include "board/MapManager.h"

#include "audio/AudioManager.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "game/GameManager.h"
#include "game/Haptics.h"

namespace Orvel::MineSweeper {

bool MapManager::FailMap() {
  if (mapState != MapState::Playing) return false;
  mapState = MapState::Fail;
  LockInput();
  GameManager* gm = GameManager::Instance();
  if (gm && !Engine::Application::ReducedMotion()) {
    if (Engine::GameObject* cameraPos = gm->GetGameObject().FindChild("CameraPos"))
      if (auto* shake = cameraPos->GetComponent<Engine::Animator>()) shake->SetTrigger("Shake");
  }
  PlayEffect(FXName::Explosion);
  Haptics::MineExploded();
  CrashAllTiles();
  if (gm) gm->FinishPlay("FailWindow");
  return true;
}

void MapManager::CrashAllTiles() {
  for (Tile* tile : tiles)
    if (tile->IsMine()) tile->DestroyFinal();
}

Engine::Routine MapManager::StartCheckClear(float delay) {
  for (;;) {
    co_await Engine::WaitForSeconds{delay};
    CheckClearCondition();
  }
}

void MapManager::CheckClearCondition() {
  const int safe = NoAllTiles() - noMines;
  if (NoDistroyedTiles() == safe || noDestroyableTiles == safe) ClearMap();
}

void MapManager::ClearMap() {
  if (mapState != MapState::Playing) return;
  mapState = MapState::Clear;
  LockInput();
  PlayAfterClear();
  if (GameManager* gm = GameManager::Instance()) gm->FinishPlay("ClearWindow");
}

void MapManager::PlayAfterClear() {
  for (Tile* tile : tiles)
    if (!tile->HasFlag() && !tile->IsDestroyed() && tile->IsMine()) tile->InstallFlag();
  for (Tile* tile : tiles)
    if (!tile->HasFlag() && !tile->IsDestroyed() && !tile->IsMine()) tile->Destroy();
}

}  // namespace Orvel::MineSweeper
