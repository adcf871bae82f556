#pragma once
// Whole plays through the real main and board scenes in the headless backend,
// driven by the automation interface as an outside checker would drive them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/MapManager.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/save/SaveStore.h"
#include "game/Automation.h"
#include "game/GameIdentity.h"
#include "game/GameManager.h"
#include "game/GameStartup.h"
#include "ui/UIManager.h"

namespace Orvel::MineSweeper::testing {

class FlowTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 1.0 / 60.0;

  void SetUp() override { Boot(1080, 1920); }

  // A screen of `width` x `height` pixels; the safe area is the whole screen unless given.
  void Boot(int width, int height, uint64_t seed = 7, std::optional<Engine::Rect> safeArea = {}) {
    Engine::World::Reset();
    Engine::Application::Identity identity = GameIdentity();  // as the entry points do
    identity.storePageUrl = storePageUrl_;
    Engine::Application::SetIdentity(identity);
    if (saveDir_.empty()) {
      saveDir_ =
          std::filesystem::temp_directory_path() / ("ms3d-flow-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::remove_all(saveDir_);
    }
    Engine::CloseSaves();
    Engine::SetSaveFolder(saveDir_);
    Engine::ScreenInfo screen{width, height, safeArea.value_or(Engine::Rect{0, 0, float(width), float(height)})};
    backend_ = std::make_unique<Engine::HeadlessBackend>(kStep, screen);
    Engine::World::Get().SetBackend(backend_.get());
    Engine::World::Get().SetFixedStep(kStep);
    Engine::Random::Seed(seed);
    automation_ = std::make_unique<Automation>(kStep);
    loop_ = std::make_unique<Engine::FrameLoop>(*backend_, automation_.get());
    std::string error;
    ASSERT_TRUE(StartGame(error)) << error;
  }

  // Quits as the app does (the status is saved) and starts again on the same save folder.
  void Restart() {
    Send(R"({"cmd":"quit"})");
    Engine::World::Reset();
    Boot(backend_->Screen().width, backend_->Screen().height);
  }

  void TearDown() override {
    Engine::World::Reset();
    Engine::CloseSaves();
    std::error_code ec;
    std::filesystem::remove_all(saveDir_, ec);
  }

  // Sends one automation command, runs the frames it needs, returns its answer.
  nlohmann::json Send(const std::string& line) {
    automation_->Feed(line);
    loop_->StepWhileBusy();
    auto answers = automation_->TakeAnswers();
    EXPECT_EQ(answers.size(), 1u) << line;
    return answers.empty() ? nlohmann::json{} : nlohmann::json::parse(answers.back());
  }

  nlohmann::json Step(double seconds) { return Send(R"({"cmd":"step","seconds":)" + std::to_string(seconds) + "}"); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Step(kStep);
  }
  nlohmann::json Click(const std::string& object) {
    auto answer = Send(R"({"cmd":"click","object":")" + object + "\"}");
    EXPECT_TRUE(answer.value("ok", false)) << object << ": " << answer.dump();
    return answer;
  }
  nlohmann::json State() { return Send(R"({"cmd":"state"})")["state"]; }
  // The playing sources of `clip` ("bgm_1", "button"), as the state reports them.
  std::vector<nlohmann::json> Sounding(const std::string& clip) {
    std::vector<nlohmann::json> found;
    const nlohmann::json state = State();
    for (auto& source : state["audio"])
      if (source["clip"] == clip) found.push_back(source);
    return found;
  }
  void Pointer(const char* action, glm::vec2 p) {
    auto answer = Send(fmt::format(R"({{"cmd":"pointer","action":"{}","x":{},"y":{}}})", action, p.x, p.y));
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
  }

  GameManager* Game() const { return GameManager::Instance(); }
  MapManager* Map() const { return MapManager::Instance(); }
  UIManager* Ui() const { return Game()->UI(); }
  // The last mine of the board in board order (no cascade ever opens it); null when none.
  Tile* LastMine() const {
    Tile* mine = nullptr;
    for (Tile* t : Map()->Tiles())
      if (t->IsMine()) mine = t;
    return mine;
  }

  // The screen point of a tile, as the state query reports it.
  glm::vec2 ScreenOf(int row, int column) {
    const nlohmann::json state = State();
    for (auto& t : state["board"]["tiles"])
      if (t["row"] == row && t["column"] == column) return {t["x"].get<float>(), t["y"].get<float>()};
    ADD_FAILURE() << "no tile " << row << "," << column;
    return {};
  }
  void Tap(int row, int column) {
    const glm::vec2 p = ScreenOf(row, column);
    Pointer("down", p);
    Pointer("up", p);
    Frames(1);
  }

  // Loses the running play by tapping its last mine.
  void TapAMine() {
    Tile* mine = LastMine();
    ASSERT_NE(mine, nullptr);
    Tap(mine->Row(), mine->Column());
    ASSERT_EQ(Map()->GetMapState(), MapState::Fail);
  }

  // From the title to a running play (closing the first-play guide).
  void StartPlay() {
    Step(2.0);  // the title prompt fades in and the touch screen becomes active
    Click("TouchScreen");
    Frames(2);  // the board loads in the next frame
    if (Game()->State() == GameState::Help) Click("UI/Help/CloseButton");
    Frames(1);
    ASSERT_EQ(Game()->State(), GameState::Play);
    ASSERT_NE(Map(), nullptr);
  }

  // A store build's, so that the review flow is there to test; empty is a build without a store.
  std::string storePageUrl_ = "https://store.example/minesweeper3d";
  std::filesystem::path saveDir_;
  std::unique_ptr<Engine::HeadlessBackend> backend_;
  std::unique_ptr<Automation> automation_;
  std::unique_ptr<Engine::FrameLoop> loop_;
};

}  // namespace Orvel::MineSweeper::testing
