#pragma once
// Saves an RGBA image (top row first) as PNG, BMP or PPM, picked by the
// file's extension. PNG and PPM hold RGB: a screen's alpha means nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

bool WriteImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace Engine
