/*
 * Queued input gathers in one pending batch that the next poll hands over whole, while drawing is
 * reduced to counts, so a test can script a frame, run it and read back what happened.
 */
#include "engine/headless/HeadlessBackend.h"

#include "engine/FrameLoop.h"
#include "engine/Logger.h"
#include "engine/World.h"

namespace Engine {

HeadlessBackend::HeadlessBackend(double step, ScreenInfo screen) : step_(step), screen_(screen) {}

void HeadlessBackend::PollEvents(FrameEvents& events) {
  events = std::move(pending_);
  // Moving may leave old flags set, so the explicit reset keeps a pause or quit from being
  // delivered again.
  pending_ = {};
}

void HeadlessBackend::Render(const DrawList& drawList) {
  ++renders_;
  lastMeshes_ = 0;
  for (auto& pass : drawList.passes) lastMeshes_ += static_cast<int>(pass.meshes.size());
}

bool HeadlessBackend::OpenWebAddress(const std::string& url) {
  openedUrls_.push_back(url);
  LogInfo("open URL: " + url);
  return true;
}

void HeadlessBackend::QueuePointer(PointerAction action, glm::vec2 position, PointerButton button) {
  pending_.pointer.push_back({action, button, position});
}

void HeadlessBackend::QueuePause(bool paused) {
  if (paused) pending_.pause = true;
  else pending_.resume = true;
}

void HeadlessBackend::QueueQuit() { pending_.quit = true; }

void RunFrames(HeadlessBackend& backend, int frames) {
  // The world must advance by the same step that FrameDelta reports.
  World::Get().SetFixedStep(backend.Step());
  FrameLoop loop(backend);
  for (int i = 0; i < frames; ++i) loop.Step();
}

}  // namespace Engine
