#pragma once
// Accumulates play time while running and calls a display hook every frame.
#include <functional>

#include "engine/Component.h"

namespace Kivo::Core {

class PlayTimer : public Engine::Component {
 public:
  std::function<void()> OnUpdateUI;

  float Time() const { return time; }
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
  float time = 0.0f;
  bool isPlay = false;
};

}  // namespace Kivo::Core
