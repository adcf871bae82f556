#pragma once
// A decisive but fallible player: it mostly opens tiles it knows are safe and
// flags mines it knows of, and now and then holds too short or too long,
// presses numbers, taps during cascades, right-clicks, visits the windows,
// pauses, quits and starts again. Every choice comes from one seeded source,
// so a seed and a game count replay a run exactly.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "PlayWatch.h"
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
  SoakPlayer(GameDriver& driver, PlayWatch& watch, std::uint64_t seed) : driver_(driver), watch_(watch), rng_(seed) {}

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
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  template <class T>
  const T& OneOf(const std::vector<T>& items) {
    return items[static_cast<size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }
  Orvel::MineSweeper::GameState State() const;

  GameDriver& driver_;
  PlayWatch& watch_;
  std::mt19937_64 rng_;
  SoakCounts counts_;
  long long handledEnd_ = -1;
  int stuckSteps_ = 0;
  int boardActions_ = 0;
};

}  // namespace Soak
