// Touch input: tap to open, hold to flag (with the gauge), a right click to
// flag at once (a right drag moves the view instead), pinch and wheel to
// zoom the board's camera, and the input lock that windows and the end of
// play set.
#include "board/MapManager.h"

#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/TouchGestures.h"
#include "engine/World.h"
#include "engine/draw/Render.h"

namespace Orvel::MineSweeper {
namespace {
constexpr float kClearCheckPeriod = 0.33f;
}  // namespace

bool MapManager::IsPlayState() const { return !inputGate || inputGate(); }

void MapManager::OnUpdate() {
  PutBackKeptTiles();
  // Moves made since the last update by anything but the pointer below.
  KeepMoves();
  if (isLockInput) return;
  if (StepKeys()) return;
  Engine::World& world = Engine::World::Get();
  const Engine::World::PointerState& pointer = world.Pointer();
  // Without a pointer event, a gesture or a press in progress nothing below
  // can act, so the game state is not even asked.
  if (!pointer.down && !pointer.up && !pointer.cancelled && !pointer.secondaryClick && !isPressed &&
      world.Gestures().empty())
    return;
  if (!IsPlayState()) return;

  StepView();
  if (pointer.secondaryClick && !pointer.down && !isPressed) ToggleFlagAt(pointer.position);
  if (pointer.down) StepPress(pointer.position);
  if (!pointer.down) StepDrag(pointer.position);
  StepHold();
  // A press that became a pinch ends as a release that opens nothing.
  if (pointer.cancelled) StepDrag(glm::vec3(1e9f));
  if (pointer.up || pointer.cancelled) StepRelease();
  KeepMoves();
}

void MapManager::StepDrag(const glm::vec3& pointerPosition) {
  // A drag is not a tap: beyond the slop the press lets go of its tile, so
  // its release opens nothing and its hold plants no flag.
  if (!isPressed || !pressedTile) return;
  const float travel = glm::length(glm::vec2(pointerPosition - pressedMousePoint));
  if (travel <= Engine::TapSlopPixels(Engine::World::Get().Screen())) return;
  pressedTile = nullptr;
  ReportHold({FlagHold::Step::Gone});
}

void MapManager::StepView() {
  Engine::World& world = Engine::World::Get();
  if (world.Gestures().empty()) return;
  const Engine::ScreenInfo screen = world.Screen();
  for (const Engine::ViewGesture& gesture : world.Gestures())
    view.Apply(gesture, {float(screen.width), float(screen.height)});
  if (Engine::Camera* camera = Engine::Camera::Main()) view.ApplyTo(*camera);
}

void MapManager::ResetView() {
  view.Reset();
  if (Engine::Camera* camera = Engine::Camera::Main()) view.ApplyTo(*camera);
}

void MapManager::StepPress(const glm::vec3& pointerPosition) {
  if (cursorRow >= 0 && !isPressed) {  // a finger again: the keyboard's cursor goes
    cursorRow = -1;
    cursorMoved.Invoke(nullptr);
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
  if (pressedTime >= LongPressStarTime && !longPressStarted && !tile->IsDestroyed()) {
    longPressStarted = true;
    pressedTime = 0.0f;
    ReportHold({FlagHold::Step::Shown, tile->GetTransform().Position(), tile->HasFlag()});
  }
  if (pressedTime >= LongPressTime) {
    tile->SetFlag();
    pressedTime = 0.0f;
    isPressed = false;
    pressedTile = nullptr;
    ReportHold({FlagHold::Step::Gone});
    return;
  }
  pressedTime += Engine::Time::DeltaTime();
  ReportHold({FlagHold::Step::Filling, {}, false, pressedTime / LongPressTime});
}

void MapManager::StepRelease() {
  if (!isPressed) return;
  OnReleaseTile();
  ReportHold({FlagHold::Step::Gone});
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
