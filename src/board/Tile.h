#pragma once
// One cell of a board: its place, its mine code, its flag and opened state,
// and the looks of its children. It decides nothing about the game.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace Orvel::MineSweeper {

class MapManager;

class Tile : public Engine::Component {
 public:
  enum class Type : int { Safe = 0, Adjacency = 1, Mine = 2 };
  static constexpr float PressHeight = 0.5f;

  int Row() const { return row; }
  // The board that holds the tile; it hears of the tile's flags.
  void SetBoard(MapManager* value);
  void SetRow(int value) { row = value; }
  int Column() const { return column; }
  void SetColumn(int value) { column = value; }
  // x + 1000 * z of the local position: orders tiles into rows and columns.
  float SortKey() const;
  Engine::Transform& TileTransform() const;
  bool IsCrashCounted() const { return isCrashCounted; }
  void SetIsCrashCounted(bool value) { isCrashCounted = value; }
  bool IsDestroyed() const { return isDestroyed; }
  void SetIsDestroyed(bool value) { isDestroyed = value; }
  bool IsAbleToDestroy() const { return !hasFlag && !isDestroyed; }
  Type TileType() const { return tileType; }
  bool IsMine() const { return noAdjacencyMines > 8; }
  bool IsAdjacencyMines() const { return noAdjacencyMines >= 1 && noAdjacencyMines <= 8; }
  int NoAdjacencyMines() const { return noAdjacencyMines; }
  bool IsSafeTile() const { return noAdjacencyMines == 0; }
  bool IsPointed() const { return isPointed; }
  void SetIsPointed(bool value);
  bool HasFlag() const { return hasFlag; }
  void SetHasFlag(bool value) { hasFlag = value; }
  // Quarter turns (0 to 3) of the broken tile about the world's up axis.
  int OpenedTurn() const { return openedTurn; }
  void SetOpenedTurn(int quarterTurns);

  void CountAdjacencyMines() { ++noAdjacencyMines; }
  // Adding 9 instead of assigning it makes the order of landing and counting irrelevant: 2 + 9 and
  // 9 + 2 both end at 11, still a mine.
  void LandMine() { noAdjacencyMines += 9; }
  void SetTileType();
  void SetFlag();
  void InstallFlag();
  void Destroy();
  void DestroyFinal();
  void Explosion();
  void ShowDestroyable(bool value);

  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void ReportFlag(int minesLeftDelta) const;
  friend struct BoardTestPeer;

  void SetAdjacencyMineNumber(int noMines);

  Engine::GameObject* flagSoldier = nullptr;
  Engine::GameObject* tile = nullptr;
  Engine::GameObject* tileDestroy = nullptr;
  Engine::GameObject* tileNumber = nullptr;
  std::vector<Engine::GameObject*> numbers;
  Engine::GameObject* boomb = nullptr;
  Engine::GameObject* tileExp = nullptr;
  int row = 0;
  int column = 0;
  int noAdjacencyMines = 0;
  bool hasFlag = false;
  bool isCrashCounted = false;
  bool isDestroyed = false;
  Type tileType = Type::Safe;
  bool isPointed = false;
  int openedTurn = 0;
  Engine::Handle<MapManager> board;
};

}  // namespace Orvel::MineSweeper
