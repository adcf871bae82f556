/*
 * Checks that a mapping returns every byte of a file, even once its name is removed, and that Open
 * gives null for a missing file, an empty one and a folder.
 */
#include "engine/MappedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Engine {
namespace {

namespace fs = std::filesystem;

TEST(MappedFile, MapsAWholeFileAndRefusesWhatIsNoFile) {
  const fs::path folder = fs::temp_directory_path() / "ms3d-mapped-file-test";
  fs::create_directories(folder);
  // The length, 4 + 1 + 5 = 10, keeps the bytes after the NUL, where a plain literal would end at
  // "font".
  const std::string contents("font\0bytes", 10);
  std::ofstream(folder / "face.ttf", std::ios::binary) << contents;
  std::ofstream(folder / "empty.ttf").close();

  auto mapped = MappedFile::Open(folder / "face.ttf");
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->Bytes(), contents);
  fs::remove(folder / "face.ttf");
  EXPECT_EQ(mapped->Bytes(), contents) << "the mapping outlives the file's name";

  EXPECT_EQ(MappedFile::Open(folder / "missing.ttf"), nullptr);
  EXPECT_EQ(MappedFile::Open(folder / "empty.ttf"), nullptr) << "nothing to map: read it instead";
  EXPECT_EQ(MappedFile::Open(folder), nullptr) << "a folder";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace Engine
