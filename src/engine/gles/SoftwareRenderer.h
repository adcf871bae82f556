#pragma once
// Whether a GL_RENDERER string names a rasteriser that runs on the CPU, where
// multisampling doubles the cost of every frame.
#include <string_view>

namespace Engine {

bool IsSoftwareRenderer(std::string_view glRenderer);

}  // namespace Engine
