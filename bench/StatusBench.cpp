// Saving and loading the whole status: Save() runs on pause and quit, so it must
// stay well under a frame (target median < 5 ms); Load() < 2 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Logger.h"
#include "engine/save/SaveStore.h"
#include "status/GameStatus.h"

namespace {

using Orvel::MineSweeper::GameStatus;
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

}  // namespace
