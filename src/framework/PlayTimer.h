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
  void Init() {
    isPlay = true;
    time = 0.0f;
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
