/*
 * Measures the time between frames and, while capping_ is set, sleeps until each frame's deadline.
 * Capping starts at once without vsync; otherwise the first 30 measured deltas decide whether it
 * is needed, and the choice then stays.
 */
#include "engine/sdl/FrameClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "engine/Logger.h"

namespace Engine {
namespace {

constexpr size_t kVsyncSamples = 30;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

// The initialisers build on one another (now_, then last_ with period_, then deadline_), so the
// members' declared order matters. A rate of 1 Hz or less, or NaN, counts as 60.
FrameClock::FrameClock(double refreshHz, bool vsync, Now now, Sleep sleep)
    : now_(now ? std::move(now) : Now(SteadySeconds)),
      sleep_(sleep ? std::move(sleep) : Sleep(SleepSeconds)),
      period_(1.0 / (refreshHz > 1.0 ? refreshHz : 60.0)),
      last_(now_()),
      deadline_(last_ + period_),
      capping_(!vsync) {}

void FrameClock::CheckVsync(double delta) {
  if (capping_ || vsyncSamples_.size() >= kVsyncSamples) return;
  vsyncSamples_.push_back(delta);
  if (vsyncSamples_.size() < kVsyncSamples) return;
  std::vector<double> sorted = vsyncSamples_;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  double median = sorted[sorted.size() / 2];
  // Frames far quicker than the refresh mean the swap does not wait.
  if (median < 0.5 * period_) {
    capping_ = true;
    deadline_ = now_() + period_;
    LogInfo("Vsync has no effect here; frames are capped at " + std::to_string(int(std::lround(1.0 / period_))) +
            " Hz");
  }
}

void FrameClock::Restart() {
  last_ = now_();
  deadline_ = last_ + period_;
}

double FrameClock::Next(double waited) {
  double now = now_();
  if (capping_) {
    if (now < deadline_) {
      sleep_(deadline_ - now);
      now = std::max(now_(), deadline_);
    }
    // After a long stall the schedule restarts instead of racing to catch up.
    deadline_ = now - deadline_ > period_ ? now + period_ : deadline_ + period_;
  }
  double delta = std::max(0.0, now - last_);
  last_ = now;
  // After a 2 second wait up to 2.1 seconds may be reported. Such frames are kept out of the vsync
  // samples.
  if (waited > 0.0) return std::min(delta, kMaxDelta + waited);
  CheckVsync(delta);
  return std::min(delta, kMaxDelta);
}

}  // namespace Engine
