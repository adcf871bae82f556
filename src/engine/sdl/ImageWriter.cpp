/*
 * Checks the pixel buffer's size, then encodes it by the path's extension. BMP goes through an SDL
 * surface, while PPM and PNG are first stripped of alpha, built in memory and written by
 * WriteFile. A failure returns false with the reason in error.
 */
#include "engine/sdl/ImageWriter.h"

#include <SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace Engine {
namespace {

// Lower-cased so that ".PNG" matches too. The unsigned char matters: tolower is undefined for
// negative values.
std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

// Copies three bytes of every four, so two pixels shrink from 8 bytes to 6. The caller must have
// checked that rgba holds pixels * 4 bytes.
std::vector<uint8_t> ToRgb(const std::vector<uint8_t>& rgba, size_t pixels) {
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels * 3);
  for (size_t i = 0; i < pixels * 4; i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return rgb;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) error = "cannot write " + path;
  return static_cast<bool>(file);
}

bool WriteBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  // The surface borrows the pixels without copying them, so rgba must outlive it, and freeing the
  // surface leaves them alone.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) {
    error = SDL_GetError();
    return false;
  }
  bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
  if (!ok) error = SDL_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace

bool WriteImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  // The sides are widened before multiplying, so a large image cannot overflow int. A 100 by 50
  // image needs 20000 bytes; a longer buffer is accepted and its rest ignored.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "no image to save";
    return false;
  }
  const std::string ext = Extension(path);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (ext == ".bmp") return WriteBmp(path, width, height, rgba, error);
  if (ext == ".ppm") {
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> data(header.begin(), header.end());
    std::vector<uint8_t> rgb = ToRgb(rgba, pixels);
    data.insert(data.end(), rgb.begin(), rgb.end());
    return WriteFile(path, data.data(), data.size(), error);
  }
  if (ext == ".png") {
    std::vector<uint8_t> png;
    // stb takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through the void pointer. It may be called several times, hence the appending.
    auto append = [](void* out, void* data, int size) {
      auto* bytes = static_cast<uint8_t*>(data);
      static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes,
                                                      bytes + size);
    };
    // The temporary RGB buffer lives until this whole condition is evaluated, long enough for the
    // encoder.
    if (!stbi_write_png_to_func(append, &png, width, height, 3, ToRgb(rgba, pixels).data(), width * 3)) {
      error = "the image could not be encoded as PNG";
      return false;
    }
    return WriteFile(path, png.data(), png.size(), error);
  }
  error = "unknown image type '" + ext + "' (use .png, .bmp or .ppm)";
  return false;
}

}  // namespace Engine
