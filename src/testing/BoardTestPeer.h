#pragma once
// Reaches the board's private state, for the tests and the benchmarks;
// never linked into the game.
#include <vector>

#include "board/MapManager.h"
#include "board/Tile.h"

namespace Orvel::MineSweeper {

struct BoardTestPeer {
  static Tile* GetTile(const MapManager& map, int row, int column) { return map.GetTile(row, column); }
  static std::vector<Tile*> Adjacent(const MapManager& map, const Tile& tile) { return map.GetAdjacencyTiles(tile); }
  static bool IsPressNumberTile(const MapManager& map) { return map.isPressNumberTile; }
  static int NoDestroyableTiles(const MapManager& map) { return map.noDestroyableTiles; }
  static void ClearMines(MapManager& map) {
    for (Tile* tile : map.tiles) {
      tile->noAdjacencyMines = 0;
      tile->SetTileType();
    }
  }
  // Only the mine codes, with no change of looks: the cheapest reset before laying again.
  static void ZeroMineCodes(MapManager& map) {
    for (Tile* tile : map.tiles) tile->noAdjacencyMines = 0;
  }
  // Lays mines on exactly these cells (row-major indexes) instead of a random draw.
  static void StageMines(MapManager& map, const std::vector<int>& cells) {
    ClearMines(map);
    map.noMines = static_cast<int>(cells.size());
    map.LayMines(cells);
  }
  static void LandMinesAgain(MapManager& map) {
    ClearMines(map);
    map.LandMines();
  }
};

}  // namespace Orvel::MineSweeper
