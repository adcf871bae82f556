// Board assembly: the hand-placed tiles into rows and columns, mine laying,
// the board's counters and cell lookups.
#include "board/MapManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "board/BoardNeighbours.h"
#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/Logger.h"
#include "engine/Random.h"

namespace Orvel::MineSweeper {

void MapManager::ReadFields(Engine::FieldReader& f) {
  f.Int("columns", columns);
  f.Int("rows", rows);
  f.Int("noMines", noMines);
  if (columns < 0) return f.Fail("columns", fmt::format("must not be negative, found {}", columns));
  if (rows < 0) return f.Fail("rows", fmt::format("must not be negative, found {}", rows));
  if (noMines < 0) return f.Fail("noMines", fmt::format("must not be negative, found {}", noMines));
}

Engine::Signal<MapManager&>& MapManager::Created() {
  // Never destroyed: a world torn down at exit, after the statics, still
  // has its game manager unsubscribe from it.
  static auto& created = *new Engine::Signal<MapManager&>();
  return created;
}

void MapManager::OnCreate() { Created().Invoke(*this); }

// The order matters: SortTiles fills the list that mine laying looks cells up in, and input opens
// only once the mines lie. A kept board is only read here, as PutBackKeptTiles still needs its
// opened and flagged cells.
void MapManager::OnFirstFrame() {
  // A new board: the last board's keyboard cursor goes with it.
  cursorMoved.Invoke(nullptr);
  mapState = MapState::Playing;
  ResetView();
  SortTiles();
  if (keptBoard) {
    std::vector<int> mineCells;
    for (size_t i = 0; i < keptBoard->cells.size(); ++i)
      if (keptBoard->cells[i].mine) mineCells.push_back(static_cast<int>(i));
    LayMines(mineCells);
  } else {
    LandMines();
  }
  UnlockInput();
}

// Columns and rows are compared one by one, because the cell count alone is not enough: 10 x 8 and
// 8 x 10 both have 80 cells. A board that does not fit leaves keptBoard unchanged.
bool MapManager::RestoreFrom(BoardSnapshot kept) {
  const bool fits = kept.columns == columns && kept.rows == rows &&
                    kept.cells.size() == static_cast<size_t>(NoAllTiles()) && kept.MineCount() == noMines;
  if (fits) keptBoard = std::move(kept);
  return fits;
}

void MapManager::PutBackKeptTiles() {
  if (!keptBoard) return;
  const BoardSnapshot kept = std::move(*keptBoard);
  // Moving the value out leaves the optional engaged, so it takes this reset to make later calls
  // return at once.
  keptBoard.reset();
  std::vector<Tile*> openedEmpty;
  for (size_t i = 0; i < kept.cells.size(); ++i) {
    Tile* tile = TileAtIndex(static_cast<int>(i));
    if (!tile) continue;
    const BoardSnapshot::Cell& cell = kept.cells[i];
    tile->SetOpenedTurn(cell.openedTurn);
    if (cell.flagged) tile->InstallFlag();
    if (!cell.opened) continue;
    tile->Destroy();
    if (tile->TileType() == Tile::Type::Safe) openedEmpty.push_back(tile);
  }
  // A cascade cut short by the end of the app opens the rest at once, as it would have.
  while (!openedEmpty.empty()) {
    // Works through a stack instead of recursion. Flagged neighbours stay closed, and those
    // already opened are skipped, so the spread comes to an end.
    const Tile* empty = openedEmpty.back();
    openedEmpty.pop_back();
    for (Tile* neighbour : GetAdjacencyTiles(*empty)) {
      if (neighbour->IsDestroyed() || neighbour->HasFlag()) continue;
      neighbour->Destroy();
      if (neighbour->TileType() == Tile::Type::Safe) openedEmpty.push_back(neighbour);
    }
  }
}

BoardSnapshot MapManager::Snapshot() const {
  // Cells follow the order of tiles, row by row, which is the index PutBackKeptTiles uses to find
  // each tile again.
  BoardSnapshot snapshot{columns, rows, {}};
  snapshot.cells.reserve(tiles.size());
  for (const Tile* tile : tiles)
    snapshot.cells.push_back(
        {tile->IsMine(), tile->IsDestroyed(), tile->HasFlag(), static_cast<std::uint8_t>(tile->OpenedTurn())});
  return snapshot;
}

bool MapManager::HasMoves() const {
  return std::any_of(tiles.begin(), tiles.end(), [](const Tile* t) { return t->IsDestroyed() || t->HasFlag(); });
}

void MapManager::KeepMoves() {
  if (!moved) return;
  // Cleared before the state check, so a move that ended the play is not reported later. Several
  // moves within one update raise a single signal.
  moved = false;
  // An ended play was counted and its kept board dropped by the end itself.
  if (mapState != MapState::Playing) return;
  moveMade.Invoke();
}

void MapManager::SortTiles() {
  std::vector<Tile*> found = GetGameObject().GetComponentsInChildren<Tile>(false);
  // Stable, so tiles with equal keys keep the order in which they were found.
  std::stable_sort(found.begin(), found.end(),
                   [](const Tile* a, const Tile* b) { return a->SortKey() < b->SortKey(); });
  tiles = std::move(found);
  if (static_cast<int>(tiles.size()) != NoAllTiles())
    Engine::LogError(fmt::format("board '{}' holds {} tiles but is {} x {}; cells without a tile stay empty",
                                 GetGameObject().Name(), tiles.size(), columns, rows));

  for (size_t i = 0; i < tiles.size(); ++i) {
    Tile& tile = *tiles[i];
    const int index = static_cast<int>(i);
    Engine::GameObject& object = tile.GetGameObject();
    object.SetName(fmt::format("Tile ({0})", index));
    tile.SetBoard(this);
    // With 9 columns, index 20 becomes row 2, column 2. The check on columns avoids a division by
    // zero.
    tile.SetRow(columns > 0 ? index / columns : 0);
    tile.SetColumn(columns > 0 ? index % columns : 0);
    Engine::Transform& transform = object.GetTransform();
    transform.SetAsLastSibling();
    // The hand-placed turn moves onto the body, so the flag, numbers and
    // broken tile stay square to the world.
    tile.TileTransform().SetLocalRotation(transform.Rotation());
    // Must follow the copy onto the body above, or the hand-placed turn would be lost. The
    // quaternion takes w first, so this is no rotation.
    transform.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
}

void MapManager::LandMines() {
  const int cells = NoAllTiles();
  // Each draw uses up one cell, so more mines than cells would run the candidates dry. In that
  // case nothing is laid.
  if (noMines > cells) return;

  std::vector<int> candidates(static_cast<size_t>(cells));
  std::iota(candidates.begin(), candidates.end(), 0);
  std::vector<int> mineCells;
  mineCells.reserve(static_cast<size_t>(noMines));
  for (int k = 0; k < noMines; ++k) {
    const int j = Engine::Random::Range(0, static_cast<int>(candidates.size()));
    mineCells.push_back(candidates[static_cast<size_t>(j)]);
    // Taking the drawn cell out keeps two mines from sharing it. From 0, 1, 2, 3 a draw of j = 1
    // takes cell 1, and a second j = 1 then takes cell 2.
    candidates.erase(candidates.begin() + j);
  }
  LayMines(mineCells);
}

void MapManager::LayMines(const std::vector<int>& mineCells) {
  for (int m : mineCells) {
    Tile* mine = TileAtIndex(m);
    if (!mine) continue;
    const int r = m / columns;
    const int c = m - r * columns;
    mine->LandMine();
    for (auto [dr, dc] : kNeighbourOffsets)
      if (Tile* neighbour = GetTile(r + dr, c + dc)) neighbour->CountAdjacencyMines();
  }
  // A separate pass after all mines are down, because a later mine can still raise the count of a
  // tile handled earlier.
  for (int i = 0; i < NoAllTiles(); ++i)
    if (Tile* tile = TileAtIndex(i)) tile->SetTileType();
}

// Null covers both an index off the board and a cell left without a tile when the board holds too
// few.
Tile* MapManager::TileAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(tiles.size())) return nullptr;
  return tiles[static_cast<size_t>(index)];
}

Tile* MapManager::GetTile(int row, int column) const {
  // The column needs its own check: with 9 columns, row 2 and column -1 would give index 17, the
  // last tile of row 1.
  if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
  return TileAtIndex(row * columns + column);
}

// Cells off the board are left out, so on a full board of at least 2 x 2 a corner tile has three
// neighbours.
std::vector<Tile*> MapManager::GetAdjacencyTiles(const Tile& tile) const {
  std::vector<Tile*> adjacent;
  adjacent.reserve(kNeighbourOffsets.size());
  for (auto [dr, dc] : kNeighbourOffsets)
    if (Tile* neighbour = GetTile(tile.Row() + dr, tile.Column() + dc)) adjacent.push_back(neighbour);
  return adjacent;
}

// Counts flags that stand on mines; a flag on any other tile adds nothing.
int MapManager::DisposalMines() const {
  return static_cast<int>(
      std::count_if(tiles.begin(), tiles.end(), [](const Tile* t) { return t->IsMine() && t->HasFlag(); }));
}

int MapManager::NoDistroyedTiles() const {
  return static_cast<int>(std::count_if(tiles.begin(), tiles.end(), [](const Tile* t) { return t->IsDestroyed(); }));
}

}  // namespace Orvel::MineSweeper
