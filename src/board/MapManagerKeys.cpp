// Keyboard play. The cursor starts in the middle of the board at the first
// arrow key and stays on the board's edge; each move says what lies under it.
#include <fmt/format.h>

#include <algorithm>

#include "board/MapManager.h"
#include "engine/Application.h"
#include "engine/World.h"

namespace Orvel::MineSweeper {
std::string DescribeTile(const Tile& tile) {
  const std::string where = fmt::format("row {}, column {}: ", tile.Row() + 1, tile.Column() + 1);
  if (tile.HasFlag()) return where + "flagged";
  if (!tile.IsDestroyed()) return where + "closed";
  if (tile.IsMine()) return where + "mine";
  return where + (tile.NoAdjacencyMines() > 0 ? std::to_string(tile.NoAdjacencyMines()) : "empty");
}

bool MapManager::StepKeys() {
  Engine::World& world = Engine::World::Get();
  if (world.KeysPressed().empty() || isPressed || !IsPlayState() || tiles.empty()) return false;
  bool acted = false;
  for (const Engine::KeyPress& press : world.KeysPressed()) {
    switch (press.key) {
      case Engine::Key::Up: MoveCursor(-1, 0); break;
      case Engine::Key::Down: MoveCursor(1, 0); break;
      case Engine::Key::Left: MoveCursor(0, -1); break;
      case Engine::Key::Right: MoveCursor(0, 1); break;
      case Engine::Key::Space:
      case Engine::Key::Enter: ActivateCursor(); break;
      case Engine::Key::F:
        if (Tile* tile = GetTile(cursorRow, cursorColumn); tile && !tile->IsDestroyed()) {
          tile->SetFlag();
          Engine::Application::Announce(DescribeTile(*tile) +
                                        fmt::format(". {} mines left", minesLeft ? minesLeft() : 0));
        }
        break;
      default: continue;
    }
    acted = true;
    if (isLockInput) break;  // the play ended under this key
  }
  return acted;
}

void MapManager::MoveCursor(int rowStep, int columnStep) {
  if (cursorRow < 0) {
    cursorRow = rows / 2;
    cursorColumn = columns / 2;
  } else {
    cursorRow = std::clamp(cursorRow + rowStep, 0, rows - 1);
    cursorColumn = std::clamp(cursorColumn + columnStep, 0, columns - 1);
  }
  ShowCursor();
  if (Tile* tile = GetTile(cursorRow, cursorColumn)) Engine::Application::Announce(DescribeTile(*tile));
}

void MapManager::ActivateCursor() {
  Tile* tile = GetTile(cursorRow, cursorColumn);
  if (!tile) return MoveCursor(0, 0);
  EndNumberTilePress();
  if (tile->IsDestroyed()) {
    // A number whose flags are all placed opens its other neighbours, as a press and release would.
    if (tile->IsAdjacencyMines()) OpenAdjacencyTiles(*tile);
    EndNumberTilePress();
    return;
  }
  pressedTile = Engine::Handle<Tile>(tile);
  DestroyTile();
  pressedTile = nullptr;
}

void MapManager::ShowCursor() {
  Tile* tile = GetTile(cursorRow, cursorColumn);
  if (tile) cursorMoved.Invoke(tile);
}

}  // namespace Orvel::MineSweeper
