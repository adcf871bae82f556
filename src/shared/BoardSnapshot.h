#pragma once
// A board in play as plain values: where the mines lie and which tiles are
// open or flagged. The board takes and restores it; the status keeps it.
#include <cstdint>
#include <vector>

namespace Orvel::MineSweeper {

struct BoardSnapshot {
  struct Cell {
    bool mine = false;
    bool opened = false;
    bool flagged = false;
    // Quarter turns (0 to 3) of the broken tile, so an opened tile looks as it did.
    std::uint8_t openedTurn = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row-major: row r, column c is entry r * columns + c

  int MineCount() const {
    int count = 0;
    for (const Cell& cell : cells) count += cell.mine ? 1 : 0;
    return count;
  }
  int FlagCount() const {
    int count = 0;
    for (const Cell& cell : cells) count += cell.flagged ? 1 : 0;
    return count;
  }
  friend bool operator==(const BoardSnapshot&, const BoardSnapshot&) = default;
};

}  // namespace Orvel::MineSweeper
