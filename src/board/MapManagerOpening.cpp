// Opening: the tapped tile, the timed cascade over an empty region, the
// number-tile press (open around a satisfied number, or lower its closed
// neighbours), and the flood count behind the crash sound and the win check.
#include "board/MapManager.h"

#include <fmt/format.h>

#include "board/BoardNeighbours.h"
#include "engine/Application.h"

namespace Orvel::MineSweeper {

void MapManager::DestroyTile() {
  Tile* tile = pressedTile.Get();
  if (!tile || !tile->IsAbleToDestroy()) return;
  DestroyTile(tile->Row(), tile->Column());
}

void MapManager::DestroyTile(int row, int column) {
  MarkMoved();
  noDestroyableTiles = 0;
  CountDestroyableTiles(row, column);
  RaiseCue({BoardCue::Kind::TilesOpened, noDestroyableTiles});
  const int opened = noDestroyableTiles;
  DestoryTiles(row, column);
  Tile* tile = GetTile(row, column);
  if (tile && tile->IsDestroyed() && !tile->IsMine())
    Engine::Application::Announce(DescribeTile(*tile) + (opened > 1 ? fmt::format(". {} tiles opened", opened) : ""));
}

int MapManager::CountDestroyableTiles(int row, int col) {
  // A work list instead of recursion: a huge board from a broken scene file
  // cannot run out of stack. The set counted is the same in any visit order.
  std::vector<Tile*> pending;
  auto visit = [&](int r, int c) {
    Tile* tile = GetTile(r, c);
    if (!tile || tile->IsDestroyed() || tile->IsCrashCounted() || tile->HasFlag()) return;
    ++noDestroyableTiles;
    tile->SetIsCrashCounted(true);
    if (tile->TileType() == Tile::Type::Safe) pending.push_back(tile);
  };
  visit(row, col);
  while (!pending.empty()) {
    const Tile* tile = pending.back();
    pending.pop_back();
    for (auto [dr, dc] : kNeighbourOffsets) visit(tile->Row() + dr, tile->Column() + dc);
  }
  return noDestroyableTiles;
}

void MapManager::DestoryTiles(int row, int col) {
  Tile* tile = GetTile(row, col);
  if (!tile || tile->IsDestroyed() || tile->HasFlag()) return;
  tile->Destroy();
  switch (tile->TileType()) {
    case Tile::Type::Mine:
      if (FailMap()) tile->Explosion();
      break;
    case Tile::Type::Safe:
      StartRoutine("DestoryAdjacencyTiles",
                   DestoryAdjacencyTiles(glm::vec2(static_cast<float>(row), static_cast<float>(col))));
      break;
    case Tile::Type::Adjacency: break;
  }
}

Engine::Routine MapManager::DestoryAdjacencyTiles(glm::vec2 tileIndex) {
  // Board coordinates are small integers, exact in a float.
  const int row = static_cast<int>(tileIndex.x);
  const int col = static_cast<int>(tileIndex.y);
  for (auto [dr, dc] : kNeighbourOffsets) {
    DestoryTiles(row + dr, col + dc);
    co_await Engine::WaitForSeconds{MapDestroyDelay};
  }
}

void MapManager::OpenAdjacencyTiles(Tile& tile) {
  int flagged = 0;
  std::vector<Tile*> closed;
  for (Tile* neighbour : GetAdjacencyTiles(tile)) {
    if (neighbour->IsDestroyed()) continue;
    if (neighbour->HasFlag()) ++flagged;
    else closed.push_back(neighbour);
  }
  if (closed.empty()) {
    isPressNumberTile = false;
    destroyableTiles.clear();
    hasDestroyableTiles = false;
    return;
  }
  isPressNumberTile = true;
  destroyableTiles = closed;
  hasDestroyableTiles = true;

  if (flagged == tile.NoAdjacencyMines()) {
    // The flags are trusted; a wrong one lets a mine into the list, and the
    // rest of the list still opens after the loss.
    for (Tile* neighbour : closed) DestroyTile(neighbour->Row(), neighbour->Column());
    return;
  }
  for (Tile* neighbour : closed) {
    neighbour->ShowDestroyable(true);
    loweredTiles.push_back(neighbour);
  }
}

void MapManager::EndNumberTilePress() {
  if (!isPressNumberTile || !hasDestroyableTiles) return;
  // Only what this press lowered rises, and only once: the move is relative.
  for (Tile* lowered : loweredTiles) lowered->ShowDestroyable(false);
  loweredTiles.clear();
  isPressNumberTile = false;
}

}  // namespace Orvel::MineSweeper
