#pragma once
// Real-time frame delta. With working vsync the swap paces the frames; when
// vsync is missing (or has no effect, as on a virtual display) the clock
// sleeps to hold the display's refresh rate. One delta never exceeds
// kMaxDelta, so a stall does not make game logic skip ahead.
#include <functional>
#include <vector>

namespace Engine {

class FrameClock {
 public:
  using Now = std::function<double()>;        // seconds
  using Sleep = std::function<void(double)>;  // seconds
  static constexpr double kMaxDelta = 0.1;

  FrameClock(double refreshHz, bool vsync, Now now = {}, Sleep sleep = {});

  // Seconds since the previous call (or since construction). Time spent
  // waiting for events (`waited` seconds) is real time that passed, so it is
  // not cut to kMaxDelta.
  double Next(double waited = 0.0);
  // Starts counting afresh, as after a pause: the time before is not a frame's.
  void Restart();
  bool Capping() const { return capping_; }

 private:
  void CheckVsync(double delta);

  Now now_;
  Sleep sleep_;
  double period_;
  double last_;
  double deadline_;
  bool capping_;
  std::vector<double> vsyncSamples_;
};

}  // namespace Engine
