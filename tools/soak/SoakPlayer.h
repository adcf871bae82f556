#pragma once
// A decisive but fallible player: it mostly opens tiles it knows are safe and
// flags mines it knows of, and now and then holds too short or too long,
// presses numbers, taps during cascades, right-clicks, visits the windows,
// pauses, quits and starts again. Every choice is drawn from the engine's
// generator (engine/Random.h), the one the game lays its mines with: it is
// specified, unlike the standard library's distributions, so a seed and a game
// count replay a run exactly with any compiler and standard library.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "PlayWatch.h"
#include "engine/Random.h"
#include "shared/Enums.h"

namespace Soak {

struct SoakCounts {
  int restarts = 0;
  int freshInstalls = 0;
  int abandoned = 0;  // plays left by a size change, a quit or the title
  int settingsVisits = 0;
  int reviewPopups = 0;
  int changedAfterQuitSave = 0;  // the status changed later in the quit's own frame
};

class SoakPlayer {
 public:
  // Seeds the engine's generator: the player and the game draw from it in turn.
  SoakPlayer(GameDriver& driver, PlayWatch& watch, std::uint64_t seed) : driver_(driver), watch_(watch) {
    Engine::Random::Seed(seed);
  }

  // Plays until `games` plays have finished or a rule broke; false on a broken rule.
  bool Run(int games);
  const SoakCounts& Counts() const { return counts_; }

 private:
  void Boot(std::optional<StatusCopy> expected);
  void Restart(bool freshInstall);
  bool InPlay() const;
  void StepTowardsPlay();
  void AfterEnd();
  void Act();

  // Board actions.
  void OpenSafeTile();
  void Mistake();
  void Hold();
  void RightClick();
  void NumberPress();
  void StrayTap();
  void PauseAndCheckSave();
  void VisitSettings();
  void CloseGuide();
  void TapBoardUnderWindow();

  const Orvel::MineSweeper::Tile* PickTile(const std::function<bool(const Orvel::MineSweeper::Tile&)>& wanted);
  void HoldTile(const Orvel::MineSweeper::Tile& tile, int frames);
  // True with probability p, to a millionth.
  bool Chance(double p) { return Engine::Random::Range(0, 1000000) < static_cast<int>(p * 1000000 + 0.5); }
  // Uniform in [low, high].
  int Between(int low, int high) { return Engine::Random::Range(low, high + 1); }
  template <class T>
  const T& OneOf(const std::vector<T>& items) {
    return items[static_cast<size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }
  Orvel::MineSweeper::GameState State() const;

  GameDriver& driver_;
  PlayWatch& watch_;
  SoakCounts counts_;
  long long handledEnd_ = -1;
  int stuckSteps_ = 0;
  int boardActions_ = 0;
};

}  // namespace Soak
