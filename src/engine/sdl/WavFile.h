#pragma once
// A clip's samples wrapped in a RIFF/WAVE header, so SDL_mixer can load them
// from memory and convert them to the device's format.
#include <cstdint>
#include <vector>

#include "engine/Backend.h"

namespace Engine {

std::vector<uint8_t> BuildWav(const ClipData& clip);

}  // namespace Engine
