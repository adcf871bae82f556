#pragma once
// Saves an RGBA image (top row first) as PNG, BMP or PPM, picked by the
// file's extension.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

bool WriteImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

// The PNG bytes of an RGB image made from `rgba` (alpha dropped), stored without compression.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace Engine
