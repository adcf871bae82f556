// Saving and loading the whole status: Save() runs on pause and quit, so it must
// stay well under a frame (target median < 5 ms); Load() < 2 ms. Keeping the
// play after a move runs on every move: target < 1 ms, with no wait for the
// disk (the slowest move, a WAL checkpoint's, is reported as max_us).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/Logger.h"
#include "engine/save/KeyValueStorage.h"
#include "engine/save/RecordSaveMedium.h"
#include "engine/save/SaveStore.h"
#include "status/GameStatus.h"

namespace {

using Orvel::MineSweeper::GameStatus;
using Orvel::MineSweeper::KeptPlay;
using Orvel::MineSweeper::MapSize;

// A scratch save folder, set as the process-wide one while it lives.
class BenchSaveFolder {
 public:
  BenchSaveFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ms3d-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    Engine::SetLogQuiet(true);
    Engine::SetSaveFolder(path_);
  }
  ~BenchSaveFolder() {
    Engine::CloseSaves();
    Engine::SetSaveFolder({});
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchSaveFolder(const BenchSaveFolder&) = delete;
  BenchSaveFolder& operator=(const BenchSaveFolder&) = delete;

 private:
  std::filesystem::path path_;
};

void FillPlayedStatus(GameStatus& status) {
  status.Load();
  status.SetCurrentMapSize(MapSize::Normal);
  status.SetLightLevel(2);
  status.SetHelpPlayed(true);
  status.SetNickname("Mira");
  status.mapRecords[MapSize::Easy] = {120, 80, 31.5f, 6400.25f};
  status.mapRecords[MapSize::Normal] = {45, 20, 83.456f, 5100.0f};
  status.mapRecords[MapSize::Hard] = {12, 2, 240.75f, 3900.5f};
}

void BM_StatusSave(benchmark::State& state) {
  BenchSaveFolder folder;
  GameStatus status;
  FillPlayedStatus(status);
  for (auto _ : state) status.Save();
  if (Engine::Saves().LoadString("Nickname", "") != "Mira") state.SkipWithError("the saves did not reach the file");
}
BENCHMARK(BM_StatusSave)->Unit(benchmark::kMicrosecond);

void BM_StatusLoad(benchmark::State& state) {
  BenchSaveFolder folder;
  GameStatus saved;
  FillPlayedStatus(saved);
  saved.Save();
  GameStatus status;
  for (auto _ : state) status.Load();
  if (status.Nickname() != "Mira") state.SkipWithError("the load did not read the saved status");
}
BENCHMARK(BM_StatusLoad)->Unit(benchmark::kMicrosecond);

// The game's first frame: opening save.db (with its integrity check) and loading.
void BM_StatusOpenAndLoad(benchmark::State& state) {
  BenchSaveFolder folder;
  GameStatus saved;
  FillPlayedStatus(saved);
  saved.Save();
  for (auto _ : state) {
    Engine::CloseSaves();
    GameStatus status;
    status.Load();
    benchmark::DoNotOptimize(status.LightLevel());
  }
}
BENCHMARK(BM_StatusOpenAndLoad)->Unit(benchmark::kMicrosecond);

// A play on the hard board (11 x 17, 30 mines) a third opened.
KeptPlay HardPlay() {
  KeptPlay play;
  play.size = MapSize::Hard;
  play.board.columns = 11;
  play.board.rows = 17;
  play.board.cells.resize(11 * 17);
  for (std::size_t i = 0; i < play.board.cells.size(); ++i) {
    play.board.cells[i].mine = i % 6 == 0 && i / 6 < 30;
    play.board.cells[i].opened = !play.board.cells[i].mine && i % 3 == 1;
    play.board.cells[i].openedTurn = static_cast<std::uint8_t>(i % 4);
  }
  return play;
}

// Runs `move` once per iteration; reports the slowest one as max_us.
template <typename Move>
void TimeMoves(benchmark::State& state, Move move) {
  double slowest = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    move();
    slowest =
        std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["max_us"] = slowest;
}

// What the game does after each move: the play into the status, one commit.
// 0: the SQLite file; 1: the browser's record (here over storage in memory).
void BM_KeepPlayAfterAMove(benchmark::State& state) {
  BenchSaveFolder folder;
  if (state.range(0) == 1) {
    Engine::UseSaveMedium([storage = std::make_shared<Engine::MemoryStorage>()](const std::filesystem::path&) {
      return std::make_unique<Engine::RecordSaveMedium>(storage, "minesweeper3d.save");
    });
  }
  GameStatus status;
  FillPlayedStatus(status);
  status.Save();
  KeptPlay play = HardPlay();
  std::size_t move = 0;
  TimeMoves(state, [&] {
    play.board.cells[++move % play.board.cells.size()].flagged ^= true;
    play.playTime += 0.5f;
    status.SetPlayInProgress(play);
    if (!status.KeepPlayInProgress()) state.SkipWithError("the kept play did not reach the file");
  });
  Engine::UseSaveMedium({});
}
BENCHMARK(BM_KeepPlayAfterAMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same commit as the store would make it with each durability, side by
// side: 0 leaves it to the system's cache (the moves), 1 waits for the disk.
void BM_KeptPlayCommit(benchmark::State& state) {
  BenchSaveFolder folder;
  const auto durability = state.range(0) == 0 ? Engine::Durability::KilledProcess : Engine::Durability::PowerLoss;
  std::vector<std::int32_t> stored = HardPlay().Encode();
  auto& store = Engine::Saves();
  TimeMoves(state, [&] {
    ++stored[3];
    Engine::SaveStore::Batch batch(store, durability);
    store.SaveIntList("KeptPlay", stored);
    if (!batch.Commit()) state.SkipWithError("the kept play did not reach the file");
  });
}
BENCHMARK(BM_KeptPlayCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
