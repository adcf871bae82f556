#include "engine/FrameLoop.h"

#include <csignal>
#include <utility>

#include "engine/World.h"

namespace Engine {
namespace {

volatile std::sig_atomic_t g_signalled = 0;
void OnSignal(int) { g_signalled = 1; }

}  // namespace

void FrameLoop::QuitOnSignals() {
  // Closing the terminal (SIGHUP) ends the game as SIGTERM does: saved, not lost.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, OnSignal);
}

bool FrameLoop::SignalReceived() { return g_signalled != 0; }

bool FrameLoop::CheckStart() {
  if (checked_) return !failed_;
  checked_ = true;
  failed_ = startCheck_ && !startCheck_();
  return !failed_;
}

bool FrameLoop::Running() const { return !failed_ && !World::Get().QuitRequested(); }

bool FrameLoop::Step() {
  World& world = World::Get();
  FrameEvents events;
  backend_.PollEvents(events);
  const bool signalled = std::exchange(g_signalled, 0) != 0;
  if (std::exchange(quitPending_, false) || signalled) events.quit = true;
  if (driver_) {
    driver_->BeforeFrame(events);
    // A command's frames run at the display's pace, not at the pace of events.
    if (driver_->Busy()) world.RequestNextFrame();
  }
  world.Frame(backend_.FrameDelta(), events);
  if (driver_) driver_->AfterFrame();
  if (++frames_ == 1) CheckStart();
  if (!failed_ && !world.SceneLoadFailure().empty()) {
    failed_ = true;
    failure_ = world.SceneLoadFailure();
    if (!world.QuitRequested()) {
      quitPending_ = true;  // what was played is saved before the game ends
      Step();
    }
  }
  return Running();
}

bool FrameLoop::StepWhileBusy() {
  while (driver_ && driver_->Busy())
    if (!Step()) break;
  return Running();
}

void FrameLoop::Quit() {
  if (World::Get().QuitRequested()) return;
  quitPending_ = true;
  Step();
}

}  // namespace Engine
