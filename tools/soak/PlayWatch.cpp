/*
 * Follows the game from outside and compares each frame with what the previous ones allow.
 * AfterFrame takes a baseline from the first loaded status, lets WatchBoard follow the current
 * play, and then checks that records and camera shakes still equal the last accepted values.
 * CountEnd is the one step that moves those values forward, once per finished play. OnBoot has to
 * be called for each new world, since it clears the per-world state and subscribes to scene loads.
 * After the first failure AfterFrame does nothing more.
 */
#include "PlayWatch.h"

#include <fmt/format.h>

#include <algorithm>

#include "GameDriver.h"
#include "board/MapManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/GameManager.h"
#include "ui/UIManager.h"

namespace Soak {
namespace {
using Orvel::MineSweeper::GameStatus;
using Orvel::MineSweeper::MapManager;
using Orvel::MineSweeper::MapSize;
using Orvel::MineSweeper::MapState;
using Record = GameStatus::MapRecord;

std::string Describe(const Record& r) {
  return fmt::format("count {} win {} best {} total {}", r.playCount, r.playWin, r.bestPlayTime, r.totalPlayTime);
}

// Counts over all tiles, whoever planted the flag, so after a win it can include flags the game
// set itself.
int FlagCount(const MapManager& map) {
  return static_cast<int>(
      std::count_if(map.Tiles().begin(), map.Tiles().end(), [](const auto* t) { return t->HasFlag(); }));
}
}  // namespace

// The values are matched to the members by position. The three neighbouring bools would swap
// without a compile error if the order here and in the struct came apart.
StatusCopy StatusCopy::Of(const GameStatus& status) {
  return {status.CurrentMapSize(),  status.LightLevel(), status.SoundOnOff(), status.HelpPlayed(),
          status.ReviewRequested(), status.Nickname(),   status.mapRecords};
}

std::string StatusCopy::Describe() const {
  std::string text = fmt::format("size {} light {} sound {} help {} review {} nickname '{}'", currentMapSize,
                                 lightLevel, soundOnOff, helpPlayed, reviewRequested, nickname);
  // Qualified because the member Describe hides the free function of the same name.
  for (const auto& [size, record] : records) text += fmt::format("; {}: {}", size, Soak::Describe(record));
  return text;
}

void PlayWatch::Fail(const std::string& what) {
  if (failure_.empty()) failure_ = fmt::format("frame {}: {}", driver_.FrameCount(), what);
}

// The best winning times outlive a restart on the same save folder, so a later win is still judged
// against earlier ones. Records and shake count are taken afresh once the status has loaded.
void PlayWatch::OnBoot(std::optional<StatusCopy> expected, bool freshInstall) {
  expectedAtBoot_ = std::move(expected);
  if (freshInstall) bestWin_.clear();
  statusSeen_ = false;
  boardPending_ = false;
  board_ = {};
  shake_ = nullptr;
  shakes_ = 0;
  // A board scene announces itself; the next frame's board is a new play.
  sceneToken_ = Engine::World::Get().SceneLoaded().Subscribe([this](Engine::Scene& scene) {
    if (scene.Name().rfind("Map_", 0) == 0) boardPending_ = true;
  });
}

// Looks the animator up again as long as the handle is empty, and reports 0 until the manager and
// its "CameraPos" child exist.
int PlayWatch::ShakeCount() {
  if (!shake_) {
    Orvel::MineSweeper::GameManager* gm = driver_.Game();
    Engine::GameObject* cameraPos = gm ? gm->GetGameObject().FindChild("CameraPos") : nullptr;
    shake_ = Engine::Handle<Engine::Animator>(cameraPos ? cameraPos->GetComponent<Engine::Animator>() : nullptr);
  }
  return shake_ ? shake_->TriggerCount("Shake") : 0;
}

void PlayWatch::AfterFrame() {
  if (Failed()) return;
  Orvel::MineSweeper::GameManager* gm = driver_.Game();
  GameStatus* status = gm ? gm->GameStatus() : nullptr;
  if (!status || status->mapRecords.empty()) return;  // the status loads on the manager's first frame

  if (!statusSeen_) {
    statusSeen_ = true;
    const StatusCopy loaded = StatusCopy::Of(*status);
    if (expectedAtBoot_ && !(loaded == *expectedAtBoot_))
      return Fail(
          fmt::format("the status after a restart differs from the one before the quit\n  before: {}\n  after:  {}",
                      expectedAtBoot_->Describe(), loaded.Describe()));
    records_ = status->mapRecords;
    // Adds just the sizes not seen yet; overwriting the others would trust the loaded file over
    // the wins watched earlier.
    for (const auto& [size, record] : records_)
      if (!bestWin_.contains(size)) bestWin_[size] = record.bestPlayTime;
    shakes_ = ShakeCount();
  }
  // Has to run before the two comparisons below: a play that ends in this frame updates records_
  // and shakes_, so whatever still differs afterwards has no finished play behind it.
  WatchBoard(*status);
  if (Failed()) return;

  if (status->mapRecords != records_) {
    std::string detail;
    for (const auto& [size, record] : status->mapRecords)
      if (!(records_[size] == record))
        detail += fmt::format(" {}: {} -> {}", size, Describe(records_[size]), Describe(record));
    return Fail("the play records changed without a play ending:" + detail);
  }
  if (const int shakes = ShakeCount(); shakes != shakes_)
    return Fail(fmt::format("the camera shook {} times without a loss", shakes - shakes_));
}

// Takes the opened tiles and flags as they are when the board is first seen, so they need not
// start at zero.
void PlayWatch::StartBoard(MapManager& map) {
  board_ = {};
  board_.map = &map;
  board_.destroyed = map.NoDistroyedTiles();
  board_.flags = FlagCount(map);
}

void PlayWatch::WatchBoard(GameStatus& status) {
  MapManager* map = driver_.Map();
  if (!map) {
    board_ = {};
    return;
  }
  // The mark stays set until a map manager exists, however many frames that takes.
  if (boardPending_) {
    boardPending_ = false;
    StartBoard(*map);
  }
  if (board_.map != map) return;  // a board that was never seen starting (none in a normal run)

  // Still checked after the end of the play; the timer and counter checks below stop once the end
  // has been counted.
  const int destroyed = map->NoDistroyedTiles();
  if (destroyed < board_.destroyed)
    return Fail(fmt::format("opened tiles went from {} down to {} during a play", board_.destroyed, destroyed));
  board_.destroyed = destroyed;
  if (board_.ended) return;

  Orvel::MineSweeper::GameManager* gm = driver_.Game();
  const float timer = gm->PlayTimer() ? gm->PlayTimer()->Time() : 0.0f;
  if (timer < board_.timer) return Fail(fmt::format("the play timer went back from {} to {}", board_.timer, timer));
  // The last value seen becomes the play time that CountEnd expects in the records.
  board_.timer = timer;

  const int counter = gm->UI() ? gm->UI()->NoPredictMines() : 0;
  if (map->GetMapState() == MapState::Playing) {
    // Remembered while the play runs, because after a win the board no longer tells the player's
    // flags from the game's. With 10 mines and 4 planted flags the counter must show 6, even if
    // the win then flags the rest.
    board_.flags = FlagCount(*map);
    if (counter != map->NoMines() - board_.flags)
      Fail(fmt::format("the mines counter shows {} with {} mines and {} flags", counter, map->NoMines(), board_.flags));
    return;
  }
  // A win flags the remaining mines itself; only the player's flags count. A
  // flag the player completed in this very frame cannot be told apart, so the
  // check waits for a frame without one.
  const int playerFlags = map->GetMapState() == MapState::Fail ? FlagCount(*map) : board_.flags;
  if (!flagInFlight_ && counter != map->NoMines() - playerFlags)
    return Fail(fmt::format("at the end of the play the mines counter shows {} with {} mines and {} flags planted",
                            counter, map->NoMines(), playerFlags));
  CountEnd(*map, status);
}

void PlayWatch::CountEnd(MapManager& map, GameStatus& status) {
  // Set before any check can return, so one play is never counted twice.
  board_.ended = true;
  const bool won = map.GetMapState() == MapState::Clear;
  const MapSize size = status.CurrentMapSize();
  if (map.MapSize() != size) return Fail(fmt::format("a {} board ended while the status says {}", map.MapSize(), size));

  const float playTime = board_.timer;
  // Builds the record the game should hold now from the last accepted one: one more play, its time
  // added and, for a win, one more win and perhaps a better time.
  Record expected = records_[size];
  ++expected.playCount;
  expected.totalPlayTime += playTime;
  if (won) {
    ++expected.playWin;
    // A negative best means no win yet. From -1 a win of 42.5 s sets 42.5, and a later one of 50 s
    // leaves it. A loss does not touch it.
    float& best = bestWin_[size];
    if (best < 0.0f || playTime < best) best = playTime;
    expected.bestPlayTime = best;
  }
  const Record actual = status.GetMapRecord(size);
  if (!(actual == expected))
    return Fail(fmt::format("a {} play of {} s on {} was counted as {}, expected {}", won ? "won" : "lost", playTime,
                            size, Describe(actual), Describe(expected)));
  // Accepting the new record here keeps AfterFrame from reporting it as a change without a play.
  records_[size] = actual;
  for (const auto& [s, record] : status.mapRecords)
    if (record.playWin > record.playCount)
      return Fail(fmt::format("{} has more wins than plays: {}", s, Describe(record)));

  const int shakes = ShakeCount();
  // A loss must add exactly one shake, a win none: from 3 the count goes to 4 or stays at 3.
  const int expectedShakes = shakes_ + (won ? 0 : 1);
  if (shakes != expectedShakes)
    return Fail(fmt::format("a {} play shook the camera {} times", won ? "won" : "lost", shakes - shakes_));
  shakes_ = shakes;

  (won ? wins_ : losses_)++;
  lastWon_ = won;
  lastPlayTime_ = playTime;
  // The frame number doubles as the identity of this end: the player compares it with the last end
  // it handled to notice a new one.
  lastEndFrame_ = driver_.FrameCount();
}

}  // namespace Soak
