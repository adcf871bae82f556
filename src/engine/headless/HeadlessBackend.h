#pragma once
// The headless platform: no window, a fixed time step, a scripted pointer and
// silent sound that keeps each clip's real length.
//
// Optional Backend features:
//  [x] WantsDrawList  draw lists only when asked for (SetRecordDrawList)
//  [x] MayWait        records the wait the engine allows; the next frame comes when scripted
//  [x] Vibrate        records each pattern (Vibrations)
//  [ ] Announce       Application::LastAnnouncement keeps the last for tests
//  [ ] NeedsRedraw    nothing is shown, so no picture is lost
//  [ ] KeepSaves      the save files are the platform's to keep
//  [ ] ReadAssetFile  the engine's reader, from Assets::Folder()
//  [ ] AudioDevice::Prepare  silent: nothing to ready
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Backend.h"

namespace Engine {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(double step = 1.0 / 60.0, ScreenInfo screen = {});

  void PollEvents(FrameEvents& events) override;
  double FrameDelta() override { return step_; }
  ScreenInfo Screen() const override { return screen_; }
  void Render(const DrawList& drawList) override;
  bool WantsDrawList() const override { return recordDrawList_; }
  void MayWait(double seconds) override { mayWait_ = seconds; }
  AudioDevice& Audio() override { return audio_; }
  void Vibrate(std::span<const int> pattern) override { vibrations_.emplace_back(pattern.begin(), pattern.end()); }

  // Scripting: events queued here reach the next frame, in order.
  void QueuePointer(PointerAction action, glm::vec2 position, PointerButton button = PointerButton::Primary);
  void QueuePause(bool paused);
  void QueueQuit();
  void SetScreen(ScreenInfo screen) { screen_ = screen; }
  double Step() const { return step_; }

  void SetRecordDrawList(bool record) { recordDrawList_ = record; }
  int LastMeshCount() const { return lastMeshes_; }
  // Draw lists handed over so far, and the wait the engine last allowed.
  int RenderCount() const { return renders_; }
  double LastMayWait() const { return mayWait_; }
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
  const std::vector<std::vector<int>>& Vibrations() const { return vibrations_; }

 protected:
  // Records the address, opening nothing.
  bool OpenWebAddress(const std::string& url) override;

 private:
  double step_;
  ScreenInfo screen_;
  FrameEvents pending_;
  SilentAudioDevice audio_;
  bool recordDrawList_ = false;
  int lastMeshes_ = 0;
  int renders_ = 0;
  double mayWait_ = 0.0;
  std::vector<std::string> openedUrls_;
  std::vector<std::vector<int>> vibrations_;
};

// Runs `frames` frames of the current world on a headless backend.
void RunFrames(HeadlessBackend& backend, int frames);

}  // namespace Engine
