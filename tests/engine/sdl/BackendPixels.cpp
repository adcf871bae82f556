/*
 * Turns a rendered frame into plain pixels and compares two such pictures. The frame travels
 * through a temporary BMP file, and a failure at any step yields an empty picture.
 */
#include "BackendPixels.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Engine {

Pixels Capture(SdlBackend& backend, const DrawList& list) {
  backend.Render(list);
  // The process id keeps test processes running side by side from overwriting each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("ms3d-backend-" + std::to_string(getpid()) + ".bmp");
  Pixels out;
  if (!backend.SaveScreenshot(path.string())) return out;
  SDL_Surface* loaded = SDL_LoadBMP(path.string().c_str());
  SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
  if (rgba) {
    out.width = rgba->w;
    out.height = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
      // Rows are copied one at a time because the pitch may include padding beyond the four bytes
      // per pixel.
      const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
      out.rgba.insert(out.rgba.end(), row, row + rgba->w * 4);
    }
  }
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);
  return out;
}

int WorstDifference(const Pixels& a, const Pixels& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 255;
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  return worst;
}

}  // namespace Engine
