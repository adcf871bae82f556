#pragma once
// The automation interface: tests, bots and outside checkers drive the game
// through it exactly as a finger would. One JSON command per line in, one
// JSON answer per command out (see docs/automation.md).
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/FrameLoop.h"
#include "game/AutomationCommand.h"

namespace Orvel::MineSweeper {

class Automation : public Engine::FrameDriver {
 public:
  // `step`: the frame step in seconds that "step" commands count in.
  explicit Automation(double step) : step_(step) {}

  // Takes one command line. Commands that need no frame answer at once.
  void Feed(const std::string& line);
  // A command is waiting for frames to run.
  bool Busy() const override { return framesLeft_ > 0; }
  // Adds the scripted events that belong to the coming frame.
  void BeforeFrame(Engine::FrameEvents& events) override;
  // Counts a finished frame and answers a command whose frames have run.
  void AfterFrame() override;
  std::vector<std::string> TakeAnswers();
  bool QuitRequested() const { return quit_; }

  // The game's state as the "state" command reports it.
  static nlohmann::json Snapshot();

 private:
  void Answer(nlohmann::json answer);
  void Fail(const std::string& error);
  void Start(const AutomationCommand& command);

  double step_;
  int framesLeft_ = 0;
  std::vector<Engine::PointerEvent> pendingPointer_;
  std::vector<Engine::ViewGesture> pendingGestures_;
  std::vector<Engine::KeyPress> pendingKeys_;
  std::vector<std::vector<Engine::PointerEvent>> scriptedFrames_;  // for clicks
  bool pendingPause_ = false, pendingResume_ = false, pendingQuit_ = false;
  bool scriptedDown_ = false;
  bool quit_ = false;
  std::vector<std::string> answers_;
};

}  // namespace Orvel::MineSweeper
