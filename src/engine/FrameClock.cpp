/*
 * Paces frames and measures the time between them. Next sleeps until a deadline in Sleep pacing;
 * in Vsync pacing it relies on the swap to wait, and CheckVsync switches to Sleep if the first
 * samples show that it does not.
 */
#include "engine/FrameClock.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Clock.h"
#include "engine/Logger.h"

namespace Engine {
namespace {

constexpr size_t kVsyncSamples = 30;

}  // namespace

FrameClock::FrameClock(double refreshHz, Pacing pacing, Now now, Sleep sleep)
    : now_(now ? std::move(now) : Now(SteadySeconds)),
      sleep_(sleep ? std::move(sleep) : Sleep(SleepSeconds)),
      period_(1.0 / (refreshHz > 1.0 ? refreshHz : 60.0)),
      last_(now_()),
      deadline_(last_ + period_),
      pacing_(pacing) {}

void FrameClock::CheckVsync(double delta) {
  if (pacing_ != Pacing::Vsync || vsyncSamples_.size() >= kVsyncSamples) return;
  vsyncSamples_.push_back(delta);
  if (vsyncSamples_.size() < kVsyncSamples) return;
  std::vector<double> sorted = vsyncSamples_;
  // The median ignores a few slow frames, such as those during loading, that would distort a mean.
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  double median = sorted[sorted.size() / 2];
  // Frames far quicker than the refresh mean the swap does not wait.
  if (median < 0.5 * period_) {
    pacing_ = Pacing::Sleep;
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
  if (pacing_ == Pacing::Sleep) {
    if (now < deadline_) {
      sleep_(deadline_ - now);
      // A sleep that wakes early counts as having reached the deadline.
      now = std::max(now_(), deadline_);
    }
    // After a long stall the schedule restarts instead of racing to catch up.
    deadline_ = now - deadline_ > period_ ? now + period_ : deadline_ + period_;
  }
  double delta = std::max(0.0, now - last_);
  last_ = now;
  if (waited > 0.0) return std::min(delta, kMaxDelta + waited);
  CheckVsync(delta);
  return std::min(delta, kMaxDelta);
}

}  // namespace Engine
