// Touch input: tap to open, hold to flag (with the gauge), a right click to
// flag at once, and the input lock that windows and the end of play set.
#include "board/MapManager.h"

#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "game/GameManager.h"
#include "ui/UIManager.h"

namespace Orvel::MineSweeper {
namespace {
constexpr float kClearCheckPeriod = 0.33f;

UIManager* Interface() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->UI() : nullptr;
}
}  // namespace

bool MapManager::IsPlayState() const {
  // With no game manager at all (the board on its own, as in the board's
  // tests) input is read as in play; a game manager in any other state blocks it.
  GameManager* gm = GameManager::Instance();
  return !gm || gm->State() == GameState::Play;
}

void MapManager::OnUpdate() {
  PutBackKeptTiles();
  // Moves made since the last update by anything but the pointer below.
  KeepMoves();
  if (isLockInput) return;
  if (StepKeys()) return;
  const Engine::World::PointerState& pointer = Engine::World::Get().Pointer();
  // Without a pointer event or a press in progress nothing below can act, so
  // the game state is not even asked.
  if (!pointer.down && !pointer.up && !pointer.secondaryDown && !isPressed) return;
  if (!IsPlayState()) return;

  if (pointer.secondaryDown && !pointer.down && !isPressed) ToggleFlagAt(pointer.position);
  if (pointer.down) StepPress(pointer.position);
  StepHold();
  if (pointer.up) StepRelease();
  KeepMoves();
}

void MapManager::StepPress(const glm::vec3& pointerPosition) {
  if (cursorRow >= 0 && !isPressed) {  // a finger again: the keyboard's cursor goes
    cursorRow = -1;
    if (UIManager* ui = Interface()) ui->HideTileCursor();
  }
  longPressStarted = false;
  isPressed = true;
  pressedTime = 0.0f;
  pressedMousePoint = pointerPosition;
  OnPressTile();
}

void MapManager::StepHold() {
  Tile* tile = pressedTile.Get();
  if (!isPressed || !tile || isPressNumberTile) return;
  UIManager* ui = Interface();
  if (pressedTime >= LongPressStarTime && !longPressStarted && !tile->IsDestroyed()) {
    longPressStarted = true;
    pressedTime = 0.0f;
    if (ui) ui->ShowInstallFlag(tile->GetTransform().Position(), tile->HasFlag());
  }
  if (pressedTime >= LongPressTime) {
    tile->SetFlag();
    pressedTime = 0.0f;
    isPressed = false;
    pressedTile = nullptr;
    if (ui) ui->HideInstallFlag();
    return;
  }
  pressedTime += Engine::Time::DeltaTime();
  if (ui) ui->UpdateInstallFlag(pressedTime / LongPressTime);
}

void MapManager::StepRelease() {
  if (!isPressed) return;
  OnReleaseTile();
  if (UIManager* ui = Interface()) ui->HideInstallFlag();
  pressedTime = 0.0f;
  isPressed = false;
  pressedTile = nullptr;
}

void MapManager::OnPressTile() {
  // A release lost to an input lock leaves its number-tile press pending;
  // its lowered tiles rise before the next press takes over.
  EndNumberTilePress();
  pressedTile = GetRaycastHitTile(pressedMousePoint);
  Tile* tile = pressedTile.Get();
  if (tile && tile->IsDestroyed() && tile->IsAdjacencyMines()) OpenAdjacencyTiles(*tile);
}

void MapManager::OnReleaseTile() {
  EndNumberTilePress();
  if (!pressedTile) return;
  DestroyTile();
  pressedTime = 0.0f;
  isPressed = false;
  pressedTile = nullptr;
}

void MapManager::ToggleFlagAt(glm::vec3 screenPoint) {
  Tile* tile = GetRaycastHitTile(screenPoint);
  if (tile && !tile->IsDestroyed()) tile->SetFlag();
}

Tile* MapManager::GetRaycastHitTile(glm::vec3 mousePosition) const {
  Engine::Camera* camera = Engine::Camera::Main();
  if (!camera) return nullptr;
  Engine::RaycastHit hit;
  if (!Engine::Physics::Raycast(camera->ScreenPointToRay(mousePosition), hit)) return nullptr;
  if (!hit.object || !hit.object->CompareTag("Tile")) return nullptr;
  return hit.object->GetComponent<Tile>();
}

void MapManager::LockInput() {
  isLockInput = true;
  StopRoutine("StartCheckClear");
  // A delayed unlock still pending from an earlier close would otherwise
  // unlock the board under the window that locks it now.
  StopRoutine("UnlockInput");
}

void MapManager::UnlockInput() {
  // A won or lost board stays locked for the rest of its life, whichever
  // window closes over it.
  if (mapState != MapState::Playing) return;
  isLockInput = false;
  StartRoutine("StartCheckClear", StartCheckClear(kClearCheckPeriod));
}

void MapManager::UnlockDelayedInput(float second) { StartRoutine("UnlockInput", UnlockInput(second)); }

Engine::Routine MapManager::UnlockInput(float second) {
  co_await Engine::WaitForSeconds{second};
  UnlockInput();
}

}  // namespace Orvel::MineSweeper
