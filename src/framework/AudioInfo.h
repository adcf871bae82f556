#pragma once
#include "engine/Audio.h"

namespace Kivo::Core {

// A clip with the volume it plays at.
struct AudioInfo {
  Engine::Handle<Engine::AudioClip> clip;
  float volume = 1.0f;
};

}  // namespace Kivo::Core
