#pragma once
// Runs the real game in the headless backend and touches it like a finger:
// pointer events at tile screen points, and through the automation interface
// widget clicks, application pause and quit; a restart on the same save folder.
#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/FrameLoop.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/Automation.h"

namespace Orvel::MineSweeper {
class GameManager;
class MapManager;
class Tile;
}  // namespace Orvel::MineSweeper

namespace Soak {

class GameDriver final : public Engine::FrameDriver {
 public:
  static constexpr double kStep = 1.0 / 60.0;

  explicit GameDriver(std::filesystem::path saveFolder) : saveFolder_(std::move(saveFolder)) {}
  ~GameDriver() override;
  GameDriver(const GameDriver&) = delete;
  GameDriver& operator=(const GameDriver&) = delete;

  // A fresh world on the save folder, as a new process would start.
  bool Boot(std::uint64_t randomSeed, Engine::ScreenInfo screen, std::string& error);
  void Shutdown();

  // Called after every frame (the invariant checks).
  void SetAfterFrame(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }

  void Frame();
  void Frames(int count);
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kStep + 0.5)); }

  // Pointer events for the next frame.
  void Down(glm::vec2 p);
  void Up(glm::vec2 p);
  void SecondaryClick(glm::vec2 p);
  // Down and up in one frame.
  void Tap(glm::vec2 p);

  // Presses the widget at `path` below the "UI" canvas (down, then up the next
  // frame, at its centre). False when it is not shown.
  bool Click(const std::string& path);
  bool IsShown(const std::string& path) const;

  // Pauses the app for `frames` frames, the resume's included; `whilePaused`
  // runs right after the pause, before any frame of the game runs again.
  void Pause(int frames, const std::function<void()>& whilePaused = {});
  // The quit event; the world stays until the next Boot.
  void Quit();

  glm::vec2 ScreenPointOf(const Orvel::MineSweeper::Tile& tile) const;
  glm::vec2 ScreenSize() const;

  Orvel::MineSweeper::GameManager* Game() const;
  Orvel::MineSweeper::MapManager* Map() const;
  long long FrameCount() const { return frames_; }
  const std::filesystem::path& SaveFolder() const { return saveFolder_; }

  void BeforeFrame(Engine::FrameEvents& events) override { automation_->BeforeFrame(events); }
  void AfterFrame() override;
  bool Busy() const override { return automation_->Busy(); }

 private:
  // Runs one automation command's frames; true when it answered ok.
  bool Run(const nlohmann::json& command);

  std::filesystem::path saveFolder_;
  std::unique_ptr<Engine::HeadlessBackend> backend_;
  std::unique_ptr<Orvel::MineSweeper::Automation> automation_;
  std::unique_ptr<Engine::FrameLoop> loop_;
  std::function<void()> afterFrame_;
  long long frames_ = 0;
};

}  // namespace Soak
