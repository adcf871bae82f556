#pragma once
// Real-time frame delta for the backends with a real clock. One delta never
// exceeds kMaxDelta, so a stall does not make game logic skip ahead; time
// spent waiting for events is added to that bound, since it really passed.
#include <functional>
#include <vector>

namespace Engine {

class FrameClock {
 public:
  using Now = std::function<double()>;        // seconds
  using Sleep = std::function<void(double)>;  // seconds
  static constexpr double kMaxDelta = 0.1;

  // What holds the frames to the display's pace.
  enum class Pacing {
    Vsync,   // the swap waits; if it turns out not to, the clock sleeps instead
    Sleep,   // the clock sleeps to the next refresh
    Caller,  // the caller runs one frame a display refresh (a browser's animation frames)
  };

  FrameClock(double refreshHz, Pacing pacing, Now now = {}, Sleep sleep = {});

  // Seconds since the previous call (or since construction or Restart).
  // `waited`: seconds spent waiting for events, not cut to kMaxDelta.
  double Next(double waited = 0.0);
  // Starts counting afresh, as after a pause: the time before is not a frame's.
  void Restart();
  bool Capping() const { return pacing_ == Pacing::Sleep; }

 private:
  void CheckVsync(double delta);

  Now now_;
  Sleep sleep_;
  double period_;
  double last_;
  double deadline_;
  Pacing pacing_;
  std::vector<double> vsyncSamples_;
};

}  // namespace Engine
