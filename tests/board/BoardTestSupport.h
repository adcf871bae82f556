#pragma once
// Shared set-up for the board tests: small boards built from the real tile
// prefab with a camera straight above them, staged mines, the real pointer
// path of the headless backend, and a log of the sounds that played.
//
// BoardTest runs the board on its own (no game manager: input reads as in
// play). GameBoardTest loads the real main scene first, so the mines-left
// counter, the flag gauge, the camera shake and the end of play are the
// game's own.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "board/MapManager.h"
#include "board/Tile.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/save/SaveStore.h"
#include "game/GameComponents.h"
#include "game/GameManager.h"
#include "game/GameStartup.h"
#include "testing/BoardTestPeer.h"
#include "ui/UIManager.h"

namespace Orvel::MineSweeper {

namespace testing {

inline std::vector<int> Cells(const MapManager& map, std::initializer_list<std::pair<int, int>> rowColumns) {
  std::vector<int> cells;
  for (auto [r, c] : rowColumns) cells.push_back(r * map.Columns() + c);
  return cells;
}

inline bool Shown(const Tile& tile, const char* child) {
  Engine::GameObject* object = tile.GetGameObject().FindChild(child);
  return object && object->ActiveInHierarchy();
}

// The tile children that show, in the prefab's order.
inline std::vector<std::string> Looks(const Tile& tile) {
  std::vector<std::string> shown;
  for (const char* child : {"FlagSoldier", "Tile", "Tile_Destroy", "Tile_Nums", "Boomb", "Tile_Exp"})
    if (Shown(tile, child)) shown.emplace_back(child);
  return shown;
}

class BoardTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr float kPitch = 1.1f;

  void SetUp() override { StartWorld(); }
  void TearDown() override { Engine::World::Reset(); }

  void StartWorld() {
    Engine::World::Reset();
    Engine::World& world = Engine::World::Get();
    world.SetBackend(&backend);
    world.SetFixedStep(kStep);
    RegisterGameComponents(world.Registry());
    InstallSceneBuilder();
    Engine::Random::Seed(11);
  }
  // Fixture boards by name, every other scene from the assets.
  void InstallSceneBuilder() {
    Engine::World::Get().SetSceneBuilder([this](const std::string& name, Engine::Scene& scene, std::string& error) {
      if (name == "BoardFixture") return Engine::BuildSceneFromJson("board fixture", fixtureJson, scene, error);
      return Engine::BuildSceneFromAsset(name, scene, error);
    });
  }

  // The objects of a board scene: a camera straight above the origin and a Map
  // with `columns` x `rows` prefab tiles, listed last row first so the board
  // has to sort them.
  static std::string BoardJson(int columns, int rows, int noMines) {
    std::string tiles;
    for (int r = rows - 1; r >= 0; --r)
      for (int c = columns - 1; c >= 0; --c) {
        const float x = (static_cast<float>(c) - (columns - 1) * 0.5f) * kPitch;
        const float z = (static_cast<float>(r) - (rows - 1) * 0.5f) * kPitch;
        tiles += fmt::format(R"({}{{"prefab": "tile", "position": [{}, 0, {}]}})", tiles.empty() ? "" : ",", x, z);
      }
    return fmt::format(R"({{"objects": [
      {{"name": "TestCamera", "tag": "MainCamera", "position": [0, 20, 0], "rotation": [-90, 0, 0],
        "components": [{{"type": "Camera", "fieldOfView": 40}}]}},
      {{"name": "Map", "components": [{{"type": "MapManager", "columns": {}, "rows": {}, "noMines": {}}}],
        "children": [{}]}}]}})",
                       columns, rows, noMines, tiles);
  }

  // Loads a board scene from `json`, runs its first frame, and lays `mines`.
  MapManager& LoadJson(const std::string& json) {
    fixtureJson = json;
    std::string error;
    EXPECT_TRUE(Engine::World::Get().LoadSceneNow("BoardFixture", error)) << error;
    if (AudioManager* audio = AudioManager::Instance()) audio->SetActive(true);
    Frames(1);
    MapManager* map = MapManager::Instance();
    EXPECT_NE(map, nullptr);
    // Without a game nothing plays the board's cues: they are heard here
    // under the names of the sounds the game plays for them.
    if (map && !hasGame)
      map->CueRaised().Subscribe([this](const BoardCue& cue) {
        cues.push_back(cue);
        sounds.push_back(CueSound(cue));
      });
    return *map;
  }
  MapManager& LoadBoard(int columns, int rows, std::initializer_list<std::pair<int, int>> mines = {}) {
    MapManager& map = LoadJson(BoardJson(columns, rows, 0));
    BoardTestPeer::StageMines(map, Cells(map, mines));
    return map;
  }

  Tile& At(int row, int column) {
    Tile* tile = BoardTestPeer::GetTile(*MapManager::Instance(), row, column);
    if (!tile) throw std::out_of_range(fmt::format("no tile at {}, {}", row, column));
    return *tile;
  }

  // Frames, with the sounds each one started.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Engine::RunFrames(backend, 1);
      RecordSounds();
    }
  }
  // Runs frames until `seconds` have passed on the engine clock.
  void Seconds(double seconds) { Frames(static_cast<int>(std::ceil(seconds / kStep - 1e-9))); }

  void RecordSounds() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    Engine::Transform& root = audio->GetTransform();
    for (size_t i = 0; i < root.ChildCount(); ++i) {
      Engine::GameObject& fx = root.GetChild(i).GetGameObject();
      const bool seen = std::any_of(seenSounds.begin(), seenSounds.end(),
                                    [&](const Engine::Handle<Engine::GameObject>& h) { return h.Get() == &fx; });
      if (seen) continue;
      seenSounds.emplace_back(&fx);
      sounds.push_back(fx.Name());
    }
  }
  static std::string CueSound(const BoardCue& cue) {
    switch (cue.kind) {
      case BoardCue::Kind::TilesOpened: return "TileCrash";
      case BoardCue::Kind::FlagPlanted: return "FlagInstall";
      case BoardCue::Kind::FlagLifted: return "FlagRemove";
      case BoardCue::Kind::MineExploded: return "Explosion";
    }
    return "";
  }
  // The sounds recorded so far, with every tile-crash variant read as "TileCrash".
  std::vector<std::string> TakeSounds() {
    RecordSounds();
    std::vector<std::string> out;
    for (auto& s : sounds) out.push_back(s.rfind("TileCrash", 0) == 0 ? "TileCrash" : s);
    sounds.clear();
    return out;
  }

  glm::vec2 ScreenOf(const Tile& tile) const {
    const glm::vec3 top = tile.GetTransform().Position() + glm::vec3(0.0f, Tile::PressHeight, 0.0f);
    return glm::vec2(Engine::Camera::Main()->WorldToScreenPoint(top));
  }
  void Down(const Tile& tile) { backend.QueuePointer(Engine::PointerAction::Down, ScreenOf(tile)); }
  void Up(const Tile& tile) { backend.QueuePointer(Engine::PointerAction::Up, ScreenOf(tile)); }
  void RightClick(const Tile& tile) {
    backend.QueuePointer(Engine::PointerAction::Down, ScreenOf(tile), Engine::PointerButton::Secondary);
    backend.QueuePointer(Engine::PointerAction::Up, ScreenOf(tile), Engine::PointerButton::Secondary);
  }
  // A short tap: down in one frame, up in the next.
  void Tap(const Tile& tile) {
    Down(tile);
    Frames(1);
    Up(tile);
    Frames(1);
  }

  Engine::HeadlessBackend backend{kStep};
  std::string fixtureJson;
  std::vector<std::string> sounds;
  std::vector<BoardCue> cues;  // without a game
  std::vector<Engine::Handle<Engine::GameObject>> seenSounds;
  bool hasGame = false;
};

// The board under the real main scene: game manager in play, interface and sound.
class GameBoardTest : public BoardTest {
 protected:
  void SetUp() override {
    hasGame = true;
    saveDir =
        std::filesystem::temp_directory_path() /
        fmt::format("ms3d-board-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(saveDir);
    Engine::CloseSaves();
    Engine::SetSaveFolder(saveDir);
    StartWorld();
    std::string error;
    ASSERT_TRUE(StartGame(error)) << error;
    InstallSceneBuilder();
    Frames(1);  // the game manager's first frame: status loaded, title shown
    Game()->GameStatus()->SetSoundOnOff(true);
    AudioManager::Instance()->SetActive(true);
    Game()->BackToPlay();
  }
  void TearDown() override {
    BoardTest::TearDown();
    Engine::CloseSaves();
    std::error_code ec;
    std::filesystem::remove_all(saveDir, ec);
  }

  MapManager& LoadBoard(int columns, int rows, std::initializer_list<std::pair<int, int>> mines = {}) {
    MapManager& map = BoardTest::LoadBoard(columns, rows, mines);
    Ui()->SetNoPredictMines(map.NoMines());
    return map;
  }

  GameManager* Game() const { return GameManager::Instance(); }
  UIManager* Ui() const { return Game()->UI(); }
  Engine::GameObject* Gauge() const { return Ui()->GetGameObject().FindChild("Play/FlagInstall"); }
  bool GaugeShown() const { return Gauge() && Gauge()->ActiveInHierarchy(); }
  int Shakes() const {
    return Game()->GetGameObject().FindChild("CameraPos")->GetComponent<Engine::Animator>()->TriggerCount("Shake");
  }
  // Plays the game manager has counted as finished (won or lost) on the current size.
  int FinishedPlays() const { return Game()->GameStatus()->GetMapRecord(MapSize::NoMapType).playCount; }
  int WonPlays() const { return Game()->GameStatus()->GetMapRecord(MapSize::NoMapType).playWin; }

  std::filesystem::path saveDir;
};

}  // namespace testing
}  // namespace Orvel::MineSweeper
