#include "framework/PlayTimer.h"

#include "engine/World.h"

namespace Kivo::Core {

void PlayTimer::OnUpdate() {
  if (!isPlay) return;
  time += Engine::Time::DeltaSeconds();
  if (OnUpdateUI) OnUpdateUI();
  // The shown time moves on with every frame, even those that do not change
  // its last digit: the engine must not wait for input meanwhile.
  Engine::World::Get().RequestNextFrame();
}

}  // namespace Kivo::Core
