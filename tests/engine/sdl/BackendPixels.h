#pragma once
// What a backend's last frame holds, read back through its screenshot.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/draw/DrawList.h"
#include "engine/sdl/SdlBackend.h"

namespace Engine {

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  // Origin bottom-left, like the draw list.
  glm::ivec4 At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Renders `list` and reads the frame back; empty when it cannot be read.
Pixels Capture(SdlBackend& backend, const DrawList& list);

// The largest difference of one channel between two pictures of one size; 255 when the sizes differ.
int WorstDifference(const Pixels& a, const Pixels& b);

}  // namespace Engine
