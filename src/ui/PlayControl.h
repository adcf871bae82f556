#pragma once
// What the interface may ask of the game it runs in: the state, the light,
// boards and replays, the play's clock, the board's input lock and the
// status. The game manager implements it and hands it over with the
// interface manager.
#include <optional>

#include "shared/Enums.h"

namespace Kivo::Core {
class PlayTimer;
}

namespace Orvel::MineSweeper {

class GameStatus;

// The board on the table as the interface shows it.
struct BoardCount {
  MapSize size = MapSize::Easy;
  int disposalMines = 0;  // mines under a flag
  int mines = 0;
};

class PlayControl {
 public:
  virtual GameState CurrentState() const = 0;
  // Stores the state, shows its panel and lets the game react.
  virtual void GoTo(GameState state) = 0;
  // The play panel is up: the state reads Play without another panel change.
  virtual void MarkInPlay() = 0;

  virtual int LightLevel() const = 0;
  virtual void SetLightLevel(int level) = 0;

  virtual void LoadMap(MapSize mapSize) = 0;
  virtual void UnLoadMap() = 0;
  virtual void Replay() = 0;

  virtual Kivo::Core::PlayTimer* PlayTimer() const = 0;
  virtual void ResumePlayTimer() = 0;

  // False when there is no board to lock.
  virtual bool LockBoard() = 0;
  virtual void UnlockBoard() = 0;
  virtual void UnlockBoardAfter(float seconds) = 0;

  virtual GameStatus* PlayStatus() const = 0;
  // None while no board is loaded.
  virtual std::optional<BoardCount> BoardOnTable() const = 0;

 protected:
  ~PlayControl() = default;
};

// The game the interface runs in, as handed to the interface manager; none
// before that or without one.
PlayControl* RunningGame();
// The status of that game; none without it.
GameStatus* RunningStatus();

}  // namespace Orvel::MineSweeper
