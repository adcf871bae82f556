#pragma once
// The one owner of the frame loop. A window, the browser page, headless runs,
// the soak and the fuzz target all turn their frames here, in this order:
// the backend's input and lifecycle events, a pending quit (asked for, or a
// signal), the driver's scripted events, World::Frame, the driver's after-
// frame step; after the first frame, the start check, with the title on screen.
#include <functional>
#include <string>

#include "engine/Backend.h"

namespace Engine {

// Takes part in every frame: an automation script, a soak's checks.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // Adds the events that belong to the coming frame.
  virtual void BeforeFrame(FrameEvents& events) = 0;
  virtual void AfterFrame() = 0;
  // Frames are wanted at the display's pace even if the picture stands still.
  virtual bool Busy() const = 0;
};

class FrameLoop {
 public:
  explicit FrameLoop(Backend& backend, FrameDriver* driver = nullptr) : backend_(backend), driver_(driver) {}

  // Runs once, after the first frame; false stops the loop for good.
  void SetStartCheck(std::function<bool()> check) { startCheck_ = std::move(check); }
  // Runs the start check now, if it has not run: for runs whose first frame
  // waits for a command.
  bool CheckStart();

  // Runs one frame. False once the game has quit or its start check failed.
  bool Step();
  // Runs frames while the driver is busy (an automation command's frames).
  bool StepWhileBusy();
  // Ends the game with a quit frame, if it has not ended: the status is saved
  // and nothing happens after it.
  void Quit();
  bool Running() const;
  // The start check failed, or a scene could not be loaded later on (the
  // game then quits, saving, since a play cannot go on without its board).
  bool Failed() const { return failed_; }
  // Why a scene could not be loaded; empty when it was the start check.
  const std::string& Failure() const { return failure_; }

  // SIGTERM, SIGINT and SIGHUP make the next frame a quit frame.
  static void QuitOnSignals();
  static bool SignalReceived();

 private:
  Backend& backend_;
  FrameDriver* driver_;
  std::function<bool()> startCheck_;
  bool checked_ = false;
  bool failed_ = false;
  std::string failure_;
  bool quitPending_ = false;
  long long frames_ = 0;
};

}  // namespace Engine
