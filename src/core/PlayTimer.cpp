/*
 * Adds up frame time while playing, then calls the optional listener.
 */
#include "core/PlayTimer.h"

#include "engine/World.h"

namespace Kivo::Core {

void PlayTimer::OnUpdate() {
  if (!isPlay) return;
  time += Engine::Time::DeltaTime();
  if (OnUpdateUI) OnUpdateUI();
}

}  // namespace Kivo::Core
