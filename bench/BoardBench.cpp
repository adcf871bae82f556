// The hard board (11 x 17): loading it from its scene file with assembly and
// mines (target median < 10 ms), laying the mines alone (< 20 us), its snapshot
// for keeping a move (< 20 us), an idle
// frame (< 20 us) and a frame while a cascade opens the whole board (< 50 us).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchWorld.h"
#include "board/MapManager.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/GameComponents.h"
#include "status/KeptPlay.h"
#include "testing/BoardTestPeer.h"

namespace {

using Orvel::MineSweeper::BoardTestPeer;
using Orvel::MineSweeper::MapManager;
using Orvel::MineSweeper::Tile;

constexpr const char* kHardBoard = "Map_11X17_1";

// A fresh world on the headless backend that builds scenes from the assets.
void FreshWorld(Engine::HeadlessBackend& backend) {
  Engine::World& world = FreshBenchWorld(backend);
  world.SetSceneBuilder(Engine::AssetSceneBuilder());
  Engine::Random::Seed(42);
}

// Loads the hard board and runs its first frame; null (with the reason in the
// benchmark's error) when the board cannot be loaded.
MapManager* LoadHardBoard(Engine::HeadlessBackend& backend, benchmark::State& state) {
  std::string error;
  if (!Engine::World::Get().LoadSceneNow(kHardBoard, error)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  Engine::RunFrames(backend, 1);
  return MapManager::Instance();
}

void BM_LoadAssembleAndMineHardBoard(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  for (auto _ : state) {
    state.PauseTiming();
    FreshWorld(backend);
    state.ResumeTiming();
    MapManager* map = LoadHardBoard(backend, state);
    if (!map) break;
    benchmark::DoNotOptimize(map->Tiles().data());
    state.PauseTiming();
    Engine::World::Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAssembleAndMineHardBoard)->Unit(benchmark::kMillisecond);

void BM_LandMinesHardBoard(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  FreshWorld(backend);
  MapManager* map = LoadHardBoard(backend, state);
  if (!map) return;
  for (auto _ : state) {
    BoardTestPeer::ZeroMineCodes(*map);  // 187 stores, so each round lays on a clear board
    map->LandMines();
    benchmark::DoNotOptimize(map->Tiles().front()->NoAdjacencyMines());
  }
  Engine::World::Reset();
}
BENCHMARK(BM_LandMinesHardBoard)->Unit(benchmark::kMicrosecond);

// The board's part of keeping a move: its snapshot in the stored form (< 20 us).
void BM_SnapshotHardBoard(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  FreshWorld(backend);
  MapManager* map = LoadHardBoard(backend, state);
  if (!map) return;
  for (auto _ : state) {
    const Orvel::MineSweeper::KeptPlay play{Orvel::MineSweeper::MapSize::Hard, 1, 12.5f, map->Snapshot()};
    benchmark::DoNotOptimize(play.Encode());
  }
}
BENCHMARK(BM_SnapshotHardBoard)->Unit(benchmark::kMicrosecond);

void BM_IdleFrameHardBoard(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  FreshWorld(backend);
  if (!LoadHardBoard(backend, state)) return;
  Engine::RunFrames(backend, 10);  // settle: components without per-frame steps drop out
  for (auto _ : state) Engine::RunFrames(backend, 1);
  Engine::World::Reset();
}
BENCHMARK(BM_IdleFrameHardBoard)->Unit(benchmark::kMicrosecond);

// A board with no mines but one flag in the far corner: one tap floods 186
// tiles and the play stays open, so every frame of the cascade is measured
// with the clear check running as in a real play.
MapManager* StartWholeBoardCascade(Engine::HeadlessBackend& backend, benchmark::State& state) {
  FreshWorld(backend);
  MapManager* map = LoadHardBoard(backend, state);
  if (!map) return nullptr;
  BoardTestPeer::StageMines(*map, {});
  map->Tiles().back()->SetFlag();
  Engine::Camera* camera = Engine::Camera::Main();
  if (!camera) {
    // The board scene has no camera of its own: place one as the main scene does.
    Engine::GameObject& eye = Engine::GameObject::Create("BenchCamera");
    eye.SetTag("MainCamera");
    eye.GetTransform().SetLocalPosition({0.0f, 20.0f, 0.0f});
    eye.GetTransform().SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    camera = &eye.AddComponent<Engine::Camera>();
  }
  const Tile& first = *map->Tiles().front();
  const glm::vec2 at(camera->WorldToScreenPoint(first.GetTransform().Position()));
  backend.QueuePointer(Engine::PointerAction::Down, at);
  backend.QueuePointer(Engine::PointerAction::Up, at);
  Engine::RunFrames(backend, 1);
  if (map->NoDistroyedTiles() == 0) {
    state.SkipWithError("the tap missed the board");
    return nullptr;
  }
  return map;
}

void BM_CascadeFrameHardBoard(benchmark::State& state) {
  Engine::HeadlessBackend backend;
  MapManager* map = StartWholeBoardCascade(backend, state);
  if (!map) return;
  int64_t frames = 0;
  for (auto _ : state) {
    Engine::RunFrames(backend, 1);
    ++frames;
    if (map->NoDistroyedTiles() < map->NoAllTiles() - 1 || Engine::World::Get().RunningRoutineCount() > 1) continue;
    state.PauseTiming();  // the board is open: start over on a fresh one
    map = StartWholeBoardCascade(backend, state);
    state.ResumeTiming();
    if (!map) break;
  }
  state.counters["frames"] = static_cast<double>(frames);
  Engine::World::Reset();
}
BENCHMARK(BM_CascadeFrameHardBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
