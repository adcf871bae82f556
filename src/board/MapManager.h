#pragma once
// The board: its tiles in rows and columns, mine laying, touch input with
// flagging, opening with its cascade and the number-tile press, and the end
// of play (loss at once, win by a periodic check).
#include <glm/glm.hpp>

#include <functional>
#include <optional>
#include <vector>

#include "board/BoardView.h"
#include "board/Tile.h"
#include "engine/Routine.h"
#include "engine/Signal.h"
#include "framework/MonoSingleton.h"
#include "shared/BoardSnapshot.h"
#include "shared/Enums.h"

namespace Orvel::MineSweeper {

// The hold that plants or lifts a flag, step by step, for its gauge.
struct FlagHold {
  enum class Step { Shown, Filling, Gone };
  Step step = Step::Gone;
  glm::vec3 tilePosition{0.0f};  // Shown: the tile held
  bool flagged = false;          // Shown: whether the hold lifts a flag
  float progress = 0.0f;         // Filling: 0 to 1
};

// What the player hears of the board, and on a phone feels.
struct BoardCue {
  enum class Kind { TilesOpened, FlagPlanted, FlagLifted, MineExploded };
  Kind kind = Kind::TilesOpened;
  int tiles = 0;  // TilesOpened: how many one opening reveals (0 when none)
};

class MapManager : public Kivo::Core::MonoSingleton<MapManager> {
 public:
  // Raised by each board as it is created, so whoever plays on boards can
  // listen to it and give it what it asks for before its first frame.
  static Engine::Signal<MapManager&>& Created();

  // What the board tells whoever plays on it; nobody listening is fine.
  // A play ended: Fail or Clear, once per board.
  Engine::Signal<MapState>& PlayEnded() { return playEnded; }
  // A flag planted (-1) or lifted (+1).
  Engine::Signal<int>& MinesLeftChanged() { return minesLeftChanged; }
  Engine::Signal<const FlagHold&>& FlagHoldChanged() { return flagHoldChanged; }
  // The board changed by the player during the play: worth keeping.
  Engine::Signal<>& MoveMade() { return moveMade; }
  // The keyboard's cursor moved onto a tile; null when it goes.
  Engine::Signal<const Tile*>& CursorMoved() { return cursorMoved; }
  // A sound (and buzz) is due, in the order things happen on the board.
  Engine::Signal<const BoardCue&>& CueRaised() { return cueRaised; }
  // The count of mines left as the player sees it, said after a flag by key; unset, 0.
  void SetMinesLeftSource(std::function<int()> source) { minesLeft = std::move(source); }
  // Asked before the pointer or keys are read; unset, input is always taken.
  void SetInputGate(std::function<bool()> gate) { inputGate = std::move(gate); }
  // Run when a mine goes off, unless motion is reduced; unset, nothing shakes.
  void SetCameraShake(std::function<void()> shake) { cameraShake = std::move(shake); }

  static constexpr float LongPressStarTime = 0.1f;
  static constexpr float LongPressTime = 0.4f;
  static constexpr float MapDestroyDelay = 0.0333f;

  int NoMines() const { return noMines; }
  int DisposalMines() const;
  int NoDistroyedTiles() const;
  int NoAllTiles() const { return columns * rows; }
  Orvel::MineSweeper::MapSize MapSize() const { return mapSize; }
  void SetMapSize(Orvel::MineSweeper::MapSize value) { mapSize = value; }
  MapState GetMapState() const { return mapState; }
  int Columns() const { return columns; }
  int Rows() const { return rows; }
  const std::vector<Tile*>& Tiles() const { return tiles; }
  bool IsLockInput() const { return isLockInput; }
  // The board camera's zoom and pan (pinch, wheel), at rest on a new board.
  const BoardView& View() const { return view; }

  void LandMines();
  void LockInput();
  void UnlockInput();
  void UnlockDelayedInput(float second);
  int CountDestroyableTiles(int row, int col);
  void DestoryTiles(int row, int col);

  // The board as it stands: mines, opened and flagged tiles.
  BoardSnapshot Snapshot() const;
  // Whether the player has opened or flagged a tile: a board worth keeping.
  bool HasMoves() const;
  // Goes on with a kept board instead of a fresh one, when it fits this
  // board's size and mine count (false otherwise). Asked before the first
  // frame: its mines replace the random ones, and its tiles open and flag on
  // the first update, once every tile has had its own first frame.
  bool RestoreFrom(BoardSnapshot kept);
  // The player changed the board; the move is kept at the end of the update.
  void MarkMoved() { moved = true; }
  // A tile's flag changed the count of mines left.
  void ChangeMinesLeft(int delta) { minesLeftChanged.Invoke(delta); }
  void RaiseCue(BoardCue cue) { cueRaised.Invoke(cue); }

  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnUpdate() override;

 private:
  friend struct BoardTestPeer;

  // Board assembly.
  void SortTiles();
  void LayMines(const std::vector<int>& mineCells);
  Tile* GetTile(int row, int column) const;
  Tile* TileAtIndex(int index) const;
  std::vector<Tile*> GetAdjacencyTiles(const Tile& tile) const;
  void PutBackKeptTiles();
  void KeepMoves();

  // Touch input.
  void OnPressTile();
  void OnReleaseTile();
  Tile* GetRaycastHitTile(glm::vec3 mousePosition) const;
  bool IsPlayState() const;
  void StepPress(const glm::vec3& pointerPosition);
  void StepHold();
  void StepRelease();
  void StepDrag(const glm::vec3& pointerPosition);
  void StepView();
  void ResetView();
  Engine::Routine UnlockInput(float second);
  void ToggleFlagAt(glm::vec3 screenPoint);
  void ReportHold(FlagHold hold) { flagHoldChanged.Invoke(hold); }

  // Keyboard play: arrows move a cursor over the tiles, Space or Enter opens
  // (or presses a number), F plants or lifts a flag.
  bool StepKeys();
  void MoveCursor(int rowStep, int columnStep);
  void ActivateCursor();
  void ShowCursor();

  // Opening.
  void DestroyTile();
  void DestroyTile(int row, int column);
  Engine::Routine DestoryAdjacencyTiles(glm::vec2 tileIndex);
  void OpenAdjacencyTiles(Tile& tile);
  void EndNumberTilePress();

  // End of play.
  bool FailMap();
  void CrashAllTiles();
  Engine::Routine StartCheckClear(float delay);
  void CheckClearCondition();
  void ClearMap();
  void PlayAfterClear();

  bool longPressStarted = false;
  bool isLockInput = false;
  bool isPressed = false;
  float pressedTime = 0.0f;
  glm::vec3 pressedMousePoint{0.0f};
  Engine::Handle<Tile> pressedTile;
  bool isPressNumberTile = false;
  BoardView view;
  int cursorRow = -1;  // no cursor until the first arrow key
  int cursorColumn = 0;
  int columns = 0;
  int rows = 0;
  int noMines = 0;
  std::vector<Tile*> tiles;
  std::vector<Tile*> destroyableTiles;
  bool hasDestroyableTiles = false;
  // The closed neighbours that the current number-tile press lowered; each rises once.
  std::vector<Tile*> loweredTiles;
  int noDestroyableTiles = 0;
  Orvel::MineSweeper::MapSize mapSize = Orvel::MineSweeper::MapSize::Easy;
  MapState mapState = MapState::Playing;
  // A kept board to go on with, until its tiles are put back.
  std::optional<BoardSnapshot> keptBoard;
  bool moved = false;

  Engine::Signal<MapState> playEnded;
  Engine::Signal<int> minesLeftChanged;
  Engine::Signal<const FlagHold&> flagHoldChanged;
  Engine::Signal<> moveMade;
  Engine::Signal<const Tile*> cursorMoved;
  Engine::Signal<const BoardCue&> cueRaised;
  std::function<int()> minesLeft;
  std::function<bool()> inputGate;
  std::function<void()> cameraShake;
};

// What a screen reader says of a tile: "row 3, column 5: 2", "... closed", "... flagged".
std::string DescribeTile(const Tile& tile);

}  // namespace Orvel::MineSweeper
