#include "engine/sdl/ImageWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace Engine {
namespace {

std::vector<uint8_t> Gradient(int w, int h) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {uint8_t(x * 10), uint8_t(y * 20), 200, 255});
  return rgba;
}

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(ImageWriter, PngHoldsTheRowsTopFirstInStoredBlocks) {
  const int w = 7, h = 5;
  std::vector<uint8_t> png = EncodePng(w, h, Gradient(w, h));
  ASSERT_GT(png.size(), 8u + 25 + 12);
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(BigEndian(&png[16]), uint32_t(w));
  EXPECT_EQ(BigEndian(&png[20]), uint32_t(h));
  // IEND's CRC is the same in every PNG.
  EXPECT_EQ(BigEndian(&png[png.size() - 4]), 0xAE426082u);

  const uint8_t* idat = &png[33];
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(idat + 4), 4), "IDAT");
  const uint8_t* block = idat + 8 + 2;  // past the zlib header
  EXPECT_EQ(block[0], 1);               // final stored block
  const size_t length = block[1] | size_t(block[2]) << 8;
  EXPECT_EQ(length, size_t(h * (1 + w * 3)));
  const uint8_t* row2 = block + 5 + 2 * (1 + w * 3);
  EXPECT_EQ(row2[0], 0);  // no filter
  EXPECT_EQ(row2[1 + 3 * 3], 30);
  EXPECT_EQ(row2[1 + 3 * 3 + 1], 40);
}

TEST(ImageWriter, BmpRoundTripsThroughSdlWithTheTopRowFirst) {
  const auto path = std::filesystem::temp_directory_path() / "ms3d-image-test.bmp";
  std::string error;
  ASSERT_TRUE(WriteImage(path.string(), 4, 3, Gradient(4, 3), error)) << error;
  SDL_Surface* loaded = SDL_LoadBMP(path.string().c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  const auto* px = static_cast<const uint8_t*>(rgba->pixels);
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
  EXPECT_NE(error.find(".gif"), std::string::npos);
  EXPECT_FALSE(WriteImage("/tmp/shot.png", 2, 2, {}, error));
  EXPECT_FALSE(WriteImage("/no/such/folder/shot.ppm", 2, 2, Gradient(2, 2), error));
}

}  // namespace
}  // namespace Engine
