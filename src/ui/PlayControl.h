#pragma once
// What the interface may ask of the game it runs in: the state, the light,
// the sound, boards and replays, the play's clock, the board's input lock and
// the status. The game manager implements it and hands it over to the
// interface manager; the windows reach it through the interface they sit in.
#include <optional>

#include "shared/Enums.h"
#include "shared/GameAudio.h"

namespace Engine {
class GameObject;
}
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
  // Back to the board on the table: the state reads Play and the play panel
  // shows, without the game's reaction to Play (which loads a new board).
  virtual void BackToPlay() = 0;

  virtual int LightLevel() const = 0;
  virtual void SetLightLevel(int level) = 0;

  virtual void PlayEffect(const FXName& fx) = 0;
  // The sound switch: music and effects on or off, kept in the status.
  virtual void SetSoundOn(bool on) = 0;
  // The music of the size in the status, from its start.
  virtual void PlayStageMusic() = 0;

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

// The game that the interface holding `object` (or being it) runs in; none
// outside an interface, or before the game hands itself over.
PlayControl* GameOf(const Engine::GameObject& object);
// The status of that game; none without it.
GameStatus* StatusOf(const Engine::GameObject& object);
// Plays an effect through that game, when there is one.
void PlayEffect(const Engine::GameObject& object, const FXName& fx);

}  // namespace Orvel::MineSweeper
