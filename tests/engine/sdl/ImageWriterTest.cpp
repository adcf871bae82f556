/*
 * Writes small generated pictures to the temporary folder and reads them back with independent
 * decoders, stb_image for PNG and SDL for BMP. Comparing one chosen pixel exposes flipped rows,
 * swapped channels or a wrong stride. The last test covers the refusals.
 */
#include "engine/sdl/ImageWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace Engine {
namespace {

// Red encodes the column and green the row, so a pixel tells where it came from. Values fit a byte
// only up to 26 columns and 13 rows.
std::vector<uint8_t> Gradient(int w, int h) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {uint8_t(x * 10), uint8_t(y * 20), 200, 255});
  return rgba;
}

TEST(ImageWriter, PngRoundTripsAsRgbWithTheTopRowFirst) {
  const int w = 7, h = 5;
  const auto path = std::filesystem::temp_directory_path() / "ms3d-image-test.png";
  std::string error;
  ASSERT_TRUE(WriteImage(path.string(), w, h, Gradient(w, h), error)) << error;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path.string().c_str(), &width, &height, &channels, 0);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  EXPECT_EQ(channels, 3);
  // The file holds three channels, so row 2, column 3 starts at byte (2 * 7 + 3) * 3 = 51.
  const stbi_uc* row2col3 = pixels + (2 * w + 3) * 3;
  EXPECT_EQ(row2col3[0], 30);
  EXPECT_EQ(row2col3[1], 40);
  EXPECT_EQ(row2col3[2], 200);
  stbi_image_free(pixels);
  std::filesystem::remove(path);
}

TEST(ImageWriter, BmpRoundTripsThroughSdlWithTheTopRowFirst) {
  const auto path = std::filesystem::temp_directory_path() / "ms3d-image-test.bmp";
  std::string error;
  ASSERT_TRUE(WriteImage(path.string(), 4, 3, Gradient(4, 3), error)) << error;
  SDL_Surface* loaded = SDL_LoadBMP(path.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  const auto* px = static_cast<const uint8_t*>(rgba->pixels);
  // Rows are stepped by pitch because SDL may pad them; row 2, column 3 is the last pixel of the
  // 4x3 picture.
  const uint8_t* bottomRight = px + 2 * rgba->pitch + 3 * 4;
  EXPECT_EQ(bottomRight[0], 30);
  EXPECT_EQ(bottomRight[1], 40);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);
}

TEST(ImageWriter, RefusesUnknownTypesAndEmptyImages) {
  std::string error;
  EXPECT_FALSE(WriteImage("/tmp/shot.gif", 2, 2, Gradient(2, 2), error));
  // The message must name the rejected extension.
  EXPECT_NE(error.find(".gif"), std::string::npos);
  EXPECT_FALSE(WriteImage("/tmp/shot.png", 2, 2, {}, error));
  EXPECT_FALSE(WriteImage("/no/such/folder/shot.ppm", 2, 2, Gradient(2, 2), error));
}

}  // namespace
}  // namespace Engine
