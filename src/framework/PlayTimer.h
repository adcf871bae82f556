#pragma once
// Accumulates play time while running and calls a display hook every frame.
#include <functional>

#include "engine/Component.h"

namespace Kivo::Core {

class PlayTimer : public Engine::Component {
 public:
  std::function<void()> OnUpdateUI;

  // The record keeps the time as a 32-bit float; the clock itself is a
  // double, since a float summed frame by frame drifts by percents within a
  // day and stops growing at 2^19 s.
  float Time() const { return static_cast<float>(time); }
  bool IsPlay() const { return isPlay; }
  // Runs from `startTime`: 0 for a new play, the kept time of a play gone on with.
  void Init(float startTime = 0.0f) {
    isPlay = true;
    time = startTime;
  }
  void Resume() { isPlay = true; }
  void Pause() { isPlay = false; }

 protected:
  void OnUpdate() override;

 private:
  double time = 0.0;
  bool isPlay = false;
};

}  // namespace Kivo::Core
