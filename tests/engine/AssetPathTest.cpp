// Asset paths: one rule keeps every read inside the assets folder, whichever
// way the read goes (the backend's, or the engine's own without one). Web
// addresses: one rule says which a backend may open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"

namespace {

struct PathCase {
  std::string path;
  bool safe;
};

TEST(AssetPath, OnlyPathsInsideTheFolderAreSafe) {
  const PathCase cases[] = {
      {"materials.json", true},
      {"scenes/Main.json", true},
      {"audio/v1..2.wav", true},  // ".." inside a name is no way up
      {"..hidden/a.json", true},
      {"a../b", true},
      {"fonts//DejaVuSans.ttf", true},
      {"", false},
      {"..", false},
      {"../CMakeLists.txt", false},
      {"scenes/../../etc/passwd", false},
      {"scenes/..", false},
      {"scenes\\..\\..\\secret", false},  // a way up where '\' separates
      {"/etc/passwd", false},
      {"\\server\\share", false},
      {"C:/Windows/win.ini", false},
      {"C:secret", false},
      {std::string("scenes/Main.json\0.png", 21), false},  // NUL cuts the name short in C calls
  };
  for (const PathCase& c : cases) EXPECT_EQ(Engine::IsSafeAssetPath(c.path), c.safe) << '"' << c.path << '"';
}

class AssetReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("ms3d-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "assets" / "sub");
    Write(root_ / "secret.txt", "outside");
    Write(root_ / "assets" / "v1..2.json", "inside");
    saved_ = Engine::Assets::Folder();
    Engine::Assets::SetFolder(root_ / "assets");
    Engine::World::Reset();
  }
  void TearDown() override {
    Engine::World::Reset();
    Engine::Assets::SetFolder(saved_);
    std::filesystem::remove_all(root_);
  }
  static void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

  std::filesystem::path root_, saved_;
};

// The same answers with and without a backend: the rule is not the backend's to forget.
TEST_F(AssetReadTest, EveryReadKeepsTheRule) {
  Engine::HeadlessBackend backend;
  for (bool withBackend : {false, true}) {
    SCOPED_TRACE(withBackend ? "through the backend" : "without a backend");
    Engine::World::Get().SetBackend(withBackend ? &backend : nullptr);
    std::string text;
    EXPECT_TRUE(Engine::Assets::Read("v1..2.json", text));
    EXPECT_EQ(text, "inside");
    text = "untouched";
    EXPECT_FALSE(Engine::Assets::Read("../secret.txt", text));
    EXPECT_FALSE(Engine::Assets::Read((root_ / "secret.txt").string(), text));
    EXPECT_FALSE(Engine::Assets::Read("missing.json", text));
    EXPECT_FALSE(Engine::Assets::Read("sub", text));  // a folder is no file
    EXPECT_EQ(text, "untouched");
  }
  Engine::World::Get().SetBackend(nullptr);
}

TEST(WebAddress, OnlyHttpAndHttpsAddressesReachTheBackend) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://play.example.com/store/apps/details?id=x", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://", false},
      {"", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"market://details?id=x", false},
      {" https://example.com", false},
      {"httpsx://example.com", false},
  };
  Engine::HeadlessBackend backend;
  for (const auto& c : cases) EXPECT_EQ(backend.OpenURL(c.url), c.opened) << c.url;
  EXPECT_EQ(backend.OpenedUrls(), (std::vector<std::string>{cases[0].url, cases[1].url, cases[2].url}))
      << "a refused address never reaches the backend";
}

}  // namespace
