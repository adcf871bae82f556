#include "SoakPlayer.h"

#include <fmt/format.h>

#include <filesystem>
#include <limits>

#include "board/MapManager.h"
#include "board/Tile.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "game/GameManager.h"
#include "status/GameStatus.h"
#include "ui/Format.h"
#include "ui/ResultWindowControl.h"

namespace Soak {
namespace {
using Orvel::MineSweeper::GameState;
using Orvel::MineSweeper::MapState;
using Orvel::MineSweeper::Tile;

// Phones of several shapes; the last one has a notch and a home bar.
const std::vector<Engine::ScreenInfo> kScreens = {
    {1080, 1920, {0, 0, 1080, 1920}},
    {720, 1280, {0, 0, 720, 1280}},
    {540, 960, {0, 0, 540, 960}},
    {1170, 2532, {0, 102, 1170, 2289}},
};

// A play that takes more actions than this is stuck.
constexpr int kMaxBoardActions = 4000;
constexpr int kMaxStuckSteps = 3000;

bool IsClosed(const Tile& t) { return !t.IsDestroyed(); }
bool IsClosedSafe(const Tile& t) { return !t.IsDestroyed() && !t.IsMine() && !t.HasFlag(); }
}  // namespace

GameState SoakPlayer::State() const {
  Orvel::MineSweeper::GameManager* gm = driver_.Game();
  return gm ? gm->State() : GameState::Title;
}

bool SoakPlayer::Run(int games) {
  Boot(std::nullopt);
  while (!watch_.Failed() && watch_.Games() < games) {
    if (watch_.LastEndFrame() != handledEnd_) {
      handledEnd_ = watch_.LastEndFrame();
      AfterEnd();
    } else if (!InPlay()) {
      StepTowardsPlay();
    } else {
      Act();
    }
  }
  // Whatever happened, the status must also survive the last quit.
  if (!watch_.Failed()) Restart(false);
  if (!watch_.Failed()) driver_.Frames(2);
  return !watch_.Failed();
}

void SoakPlayer::Boot(std::optional<StatusCopy> expected) {
  const bool fresh = !expected.has_value();
  std::string error;
  // A booting game seeds the generator as the app does; the seed is the player's next draw.
  const auto seed = static_cast<std::uint64_t>(Between(0, std::numeric_limits<int>::max() - 1));
  if (!driver_.Boot(seed, OneOf(kScreens), error)) return watch_.Fail("the game does not start: " + error);
  watch_.OnBoot(std::move(expected), fresh);
  stuckSteps_ = 0;
  boardActions_ = 0;
}

void SoakPlayer::Restart(bool freshInstall) {
  Orvel::MineSweeper::GameManager* gm = driver_.Game();
  if (InPlay()) ++counts_.abandoned;
  // The quit saves first thing in its frame: what it saves is the status as the frame starts.
  std::optional<StatusCopy> before;
  if (gm && gm->GameStatus()) before = StatusCopy::Of(*gm->GameStatus());
  driver_.Quit();
  // Nothing may change the status after the quit saved it (the frame ends at the quit).
  gm = driver_.Game();
  if (before && gm && gm->GameStatus() && !(StatusCopy::Of(*gm->GameStatus()) == *before))
    ++counts_.changedAfterQuitSave;
  handledEnd_ = watch_.LastEndFrame();  // an end in the quit's frame has no result window to wait for
  driver_.Shutdown();
  ++counts_.restarts;
  if (freshInstall) {
    ++counts_.freshInstalls;
    std::error_code ec;
    std::filesystem::remove_all(driver_.SaveFolder(), ec);
    before.reset();
  }
  Boot(before);
}

bool SoakPlayer::InPlay() const {
  Orvel::MineSweeper::MapManager* map = driver_.Map();
  return State() == GameState::Play && map && map->GetMapState() == MapState::Playing &&
         map->GetGameObject().ActiveInHierarchy();
}

void SoakPlayer::StepTowardsPlay() {
  if (++stuckSteps_ > kMaxStuckSteps)
    return watch_.Fail(fmt::format("no play is reached from the state {}", ToString(State())));
  switch (State()) {
    case GameState::Title:
      if (!driver_.Click("Title/TouchScreen")) driver_.Frames(6);  // the prompt fades in first
      return;
    case GameState::Help: return CloseGuide();
    case GameState::Setting:
      if (!driver_.Click("Setting/ButtonClose")) driver_.Frame();
      return;
    case GameState::Ranking:
      if (!driver_.Click("Ranking/CloseButton")) driver_.Frame();
      return;
    case GameState::Achievement:
      if (!driver_.Click("Achievement/CloseButton")) driver_.Frame();
      return;
    case GameState::Result:
      if (!driver_.Click("Result/FailWindow/Window/ReplayButton") &&
          !driver_.Click("Result/ClearWindow/Window/ReplayButton"))
        driver_.Frame();
      return;
    case GameState::Play: return driver_.Frame();  // the board is loading
  }
}

void SoakPlayer::CloseGuide() {
  for (int pages = Between(0, 4); pages > 0; --pages)
    if (!driver_.Click("Help/Guide/NextButton")) break;
  if (Chance(0.1)) driver_.Click("Help/Guide/PreButton");
  if (!driver_.Click("Help/CloseButton")) driver_.Frame();
}

void SoakPlayer::AfterEnd() {
  stuckSteps_ = 0;
  boardActions_ = 0;
  // The result window opens two seconds after the end; the ended board takes
  // no touches meanwhile. A window opened in the very frame of the end may
  // have put a new board up already: that board drops the ended play's result.
  for (int frame = 0; frame < 150 && State() != GameState::Result && !watch_.Failed(); ++frame) {
    Orvel::MineSweeper::MapManager* map = driver_.Map();
    if (map && map->GetMapState() == MapState::Playing) return;  // replaced: no result to wait for
    if (map && Chance(0.02)) TapBoardUnderWindow();
    else driver_.Frame();
  }
  if (watch_.Failed()) return;
  if (State() != GameState::Result)
    return watch_.Fail(fmt::format("no result window 2 s after the end, state {}", ToString(State())));

  const std::string window = watch_.LastWon() ? "Result/ClearWindow" : "Result/FailWindow";
  const std::string other = watch_.LastWon() ? "Result/FailWindow" : "Result/ClearWindow";
  if (!driver_.IsShown(window) || driver_.IsShown(other)) return watch_.Fail("the wrong result window is shown");
  Engine::GameObject* time = nullptr;
  Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
    if (Engine::GameObject* ui = scene.FindRoot("UI"); ui && !time) time = ui->FindChild(window + "/Window/Time");
  });
  Engine::Text* label = time ? time->GetComponent<Engine::Text>() : nullptr;
  const std::string expected = Orvel::MineSweeper::TimeText(watch_.LastPlayTime());
  if (!label || label->GetText() != expected)
    return watch_.Fail(fmt::format("the result shows '{}' for a play of {} s ('{}')", label ? label->GetText() : "",
                                   watch_.LastPlayTime(), expected));

  if (Chance(0.02)) return Restart(Chance(0.1));
  if (Chance(0.05) && driver_.Click("Result/ButtonRanking")) driver_.Click("Ranking/CloseButton");
  if (State() != GameState::Result) return;
  driver_.Click(window + "/Window/ReplayButton");
  if (driver_.IsShown("Result/ClearWindow/ReviewRequest")) {
    ++counts_.reviewPopups;
    driver_.Click(Chance(0.5) ? "Result/ClearWindow/ReviewRequest/RequestButton"
                              : "Result/ClearWindow/ReviewRequest/CloseButton");
  }
}

void SoakPlayer::Act() {
  if (++boardActions_ > kMaxBoardActions) return watch_.Fail("a play goes on without end");
  stuckSteps_ = 0;
  const int roll = Between(0, 999);
  if (roll < 592) return OpenSafeTile();
  if (roll < 600) return Mistake();
  if (roll < 730) return Hold();
  if (roll < 800) return RightClick();
  if (roll < 870) return NumberPress();
  if (roll < 920) return StrayTap();
  if (roll < 960) return VisitSettings();
  if (roll < 985) return PauseAndCheckSave();
  if (roll < 986 && Chance(0.05)) {
    ++counts_.abandoned;
    return Restart(Chance(0.05));
  }
  driver_.Frames(Between(1, 20));
}

const Tile* SoakPlayer::PickTile(const std::function<bool(const Tile&)>& wanted) {
  Orvel::MineSweeper::MapManager* map = driver_.Map();
  if (!map) return nullptr;
  std::vector<const Tile*> found;
  for (const Tile* tile : map->Tiles())
    if (wanted(*tile)) found.push_back(tile);
  return found.empty() ? nullptr : OneOf(found);
}

void SoakPlayer::OpenSafeTile() {
  const Tile* tile = PickTile(IsClosedSafe);
  if (!tile) {
    // Every safe tile left is under a wrong flag: take one away, or wait for the clear check.
    if (const Tile* flagged = PickTile([](const Tile& t) { return !t.IsDestroyed() && !t.IsMine() && t.HasFlag(); })) {
      watch_.SetFlagInFlight(true);
      driver_.SecondaryClick(driver_.ScreenPointOf(*flagged));
      driver_.Frame();
      watch_.SetFlagInFlight(false);
    } else {
      driver_.Frames(5);
    }
    return;
  }
  const glm::vec2 p = driver_.ScreenPointOf(*tile);
  if (Chance(0.5)) {
    driver_.Tap(p);
    driver_.Frame();
  } else {
    driver_.Down(p);
    driver_.Frame();
    driver_.Up(p);
    driver_.Frame();
  }
  // Often the next touch lands while the cascade is still opening.
  if (!Chance(0.5)) driver_.Frames(Between(1, 8));
}

void SoakPlayer::Mistake() {
  if (const Tile* tile = PickTile([](const Tile& t) { return !t.IsDestroyed() && !t.HasFlag(); })) {
    driver_.Tap(driver_.ScreenPointOf(*tile));
    driver_.Frame();
  }
}

void SoakPlayer::Hold() {
  // Lengths around the gauge (0.1 s) and the flag (about 0.52 s) thresholds, and everything between.
  int frames = 0;
  const int kind = Between(0, 99);
  if (kind < 30) frames = Between(0, 45);
  else if (kind < 55) frames = Between(4, 8);
  else if (kind < 90) frames = Between(27, 36);
  else frames = Between(36, 70);

  const Tile* tile = nullptr;
  if (frames >= 27 && Chance(0.7))
    tile = PickTile([](const Tile& t) { return IsClosed(t) && t.IsMine() && !t.HasFlag(); });
  if (!tile && Chance(0.2)) tile = PickTile([](const Tile& t) { return IsClosed(t) && t.HasFlag(); });
  if (!tile) tile = PickTile(IsClosedSafe);
  if (tile) HoldTile(*tile, frames);
}

void SoakPlayer::HoldTile(const Tile& tile, int frames) {
  const glm::vec2 p = driver_.ScreenPointOf(tile);
  watch_.SetFlagInFlight(true);
  driver_.Down(p);
  driver_.Frames(frames + 1);
  // Sometimes the finger wanders off the tile before it lifts.
  driver_.Up(Chance(0.1) ? p + glm::vec2(Between(-200, 200), Between(-200, 200)) : p);
  driver_.Frame();
  watch_.SetFlagInFlight(false);
}

void SoakPlayer::RightClick() {
  const Tile* tile = nullptr;
  const int kind = Between(0, 99);
  if (kind < 60) tile = PickTile([](const Tile& t) { return IsClosed(t) && t.IsMine() && !t.HasFlag(); });
  else if (kind < 85) tile = PickTile([](const Tile& t) { return IsClosed(t) && t.HasFlag(); });
  if (!tile) tile = PickTile(IsClosed);
  if (!tile) return;
  watch_.SetFlagInFlight(true);
  driver_.SecondaryClick(driver_.ScreenPointOf(*tile));
  driver_.Frame();
  watch_.SetFlagInFlight(false);
}

void SoakPlayer::NumberPress() {
  const Tile* tile = PickTile([](const Tile& t) { return t.IsDestroyed() && t.IsAdjacencyMines(); });
  if (tile) HoldTile(*tile, Between(0, 24));
  else OpenSafeTile();
}

void SoakPlayer::StrayTap() {
  const glm::vec2 size = driver_.ScreenSize();
  const glm::vec2 p{Between(0, static_cast<int>(size.x) - 1), Between(0, static_cast<int>(size.y) - 1)};
  driver_.Tap(p);
  driver_.Frame();
}

void SoakPlayer::TapBoardUnderWindow() {
  Orvel::MineSweeper::MapManager* map = driver_.Map();
  // A mine shows best whether a touch went through: it would end the play.
  const Tile* tile = Chance(0.5) ? PickTile([](const Tile& t) { return IsClosed(t) && t.IsMine(); }) : nullptr;
  if (!tile) tile = PickTile(IsClosed);
  if (!map || !tile) return driver_.Frame();
  const GameState before = State();
  const MapState mapBefore = map->GetMapState();
  const bool flagged = tile->HasFlag();
  driver_.Tap(driver_.ScreenPointOf(*tile));
  driver_.Frame();
  // A tap that pressed a window's own button may have changed the state; then it counts as a touch of that.
  if (State() != before || driver_.Map() != map) return;
  // A cascade started before the window opened may still open tiles, but never a mine.
  const bool opened = mapBefore == MapState::Playing && tile->IsMine() && tile->IsDestroyed();
  if (opened || map->GetMapState() != mapBefore || tile->HasFlag() != flagged)
    watch_.Fail(fmt::format("a tap through the {} window reached the board", ToString(before)));
}

void SoakPlayer::PauseAndCheckSave() {
  Orvel::MineSweeper::GameManager* gm = driver_.Game();
  if (!gm || !gm->GameStatus()) return driver_.Frame();
  // The pause saves before anything else of its frame runs, so the file must
  // hold the status as it was just before. (The resume frame plays on, and a
  // play it ends is saved at once, so the file is read while still paused.)
  const StatusCopy beforePause = StatusCopy::Of(*gm->GameStatus());
  driver_.Pause(Between(1, 4), [&] {
    Orvel::MineSweeper::GameStatus stored;
    stored.Load();
    const StatusCopy onDisk = StatusCopy::Of(stored);
    if (!(beforePause == onDisk))
      watch_.Fail(fmt::format("a pause did not save the status\n  memory: {}\n  saved:  {}", beforePause.Describe(),
                              onDisk.Describe()));
  });
}

void SoakPlayer::VisitSettings() {
  if (!driver_.Click("Play/Setup")) return driver_.Frame();
  if (State() != GameState::Setting) return;
  ++counts_.settingsVisits;
  const auto sizeBefore = driver_.Game()->GameStatus()->CurrentMapSize();
  bool sizeChanged = false;
  for (int touches = Between(0, 4); touches > 0 && State() == GameState::Setting; --touches) {
    const int kind = Between(0, 99);
    if (kind < 35) {
      const std::string size = OneOf<std::string>({"Easy", "Normal", "Hard"});
      driver_.Click("Setting/TileSelect/" + size);
      sizeChanged = size != ToString(sizeBefore);
    } else if (kind < 55) {
      driver_.Click("Setting/Brightness/" + OneOf<std::string>({"Dim", "Normal", "Bright"}));
    } else if (kind < 65) {
      driver_.Click("Setting/SoundToggle");
    } else if (kind < 72) {
      if (driver_.Click("Setting/EtcIcon/ButtonRanking")) driver_.Click("Ranking/CloseButton");
    } else if (kind < 79) {
      if (driver_.Click("Setting/EtcIcon/ButtonAchievement")) driver_.Click("Achievement/CloseButton");
    } else if (kind < 80) {
      driver_.Click("Setting/EtcIcon/ButtonReview");
    } else if (kind < 92) {
      TapBoardUnderWindow();
    } else {
      // The guide from the settings goes straight back to the play.
      if (driver_.Click("Setting/HelpButton")) CloseGuide();
      return;
    }
  }
  if (State() != GameState::Setting) return;
  if (sizeChanged) ++counts_.abandoned;
  driver_.Click("Setting/ButtonClose");
}

}  // namespace Soak
