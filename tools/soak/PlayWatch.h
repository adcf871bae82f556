#pragma once
// Checks the game's bookkeeping after every frame: the mines counter, that
// opened tiles never close, that each finished play is counted once with its
// time, that a loss shakes the camera once, and that the status survives a
// restart. The first broken rule is kept as the failure.
#include <map>
#include <optional>
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Signal.h"
#include "status/GameStatus.h"

namespace Orvel::MineSweeper {
class MapManager;
}

namespace Soak {

class GameDriver;

// Everything the status keeps, for comparing before a quit and after a restart.
struct StatusCopy {
  Orvel::MineSweeper::MapSize currentMapSize = Orvel::MineSweeper::MapSize::Easy;
  std::int32_t lightLevel = 0;
  bool soundOnOff = false;
  bool helpPlayed = false;
  bool reviewRequested = false;
  std::string nickname;
  std::map<Orvel::MineSweeper::MapSize, Orvel::MineSweeper::GameStatus::MapRecord> records;

  static StatusCopy Of(const Orvel::MineSweeper::GameStatus& status);
  std::string Describe() const;
  friend bool operator==(const StatusCopy&, const StatusCopy&) = default;
};

class PlayWatch {
 public:
  explicit PlayWatch(GameDriver& driver) : driver_(driver) {}

  // A new world is up; with `expected`, its loaded status must equal it. A
  // fresh install forgets the winning times of the old save folder.
  void OnBoot(std::optional<StatusCopy> expected, bool freshInstall);
  void AfterFrame();
  // The bot may complete a flag toggle in the coming frames.
  void SetFlagInFlight(bool inFlight) { flagInFlight_ = inFlight; }

  void Fail(const std::string& what);
  bool Failed() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }

  // Plays finished since the start, and the last one.
  int Games() const { return wins_ + losses_; }
  int Wins() const { return wins_; }
  int Losses() const { return losses_; }
  bool LastWon() const { return lastWon_; }
  float LastPlayTime() const { return lastPlayTime_; }
  long long LastEndFrame() const { return lastEndFrame_; }

 private:
  struct Board {
    Orvel::MineSweeper::MapManager* map = nullptr;
    int destroyed = 0;
    int flags = 0;
    bool ended = false;
    float timer = 0.0f;
  };

  void StartBoard(Orvel::MineSweeper::MapManager& map);
  void WatchBoard(Orvel::MineSweeper::GameStatus& status);
  void CountEnd(Orvel::MineSweeper::MapManager& map, Orvel::MineSweeper::GameStatus& status);
  int ShakeCount();

  GameDriver& driver_;
  std::optional<StatusCopy> expectedAtBoot_;
  bool statusSeen_ = false;
  bool boardPending_ = false;
  Engine::SubscriptionToken sceneToken_ = 0;
  Engine::Handle<Engine::Animator> shake_;
  int shakes_ = 0;
  std::map<Orvel::MineSweeper::MapSize, Orvel::MineSweeper::GameStatus::MapRecord> records_;
  std::map<Orvel::MineSweeper::MapSize, float> bestWin_;
  Board board_;
  bool flagInFlight_ = false;
  std::string failure_;
  int wins_ = 0, losses_ = 0;
  bool lastWon_ = false;
  float lastPlayTime_ = 0.0f;
  long long lastEndFrame_ = -1;
};

}  // namespace Soak
