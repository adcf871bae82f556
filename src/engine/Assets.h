#pragma once
// Reading asset files relative to the assets folder. With a backend set, its
// ReadAsset is used (SDL's file access on phones).
#include <filesystem>
#include <string>

namespace Engine {

class Assets {
 public:
  static void SetFolder(std::filesystem::path folder);
  static std::filesystem::path Folder();
  // False when the file is missing or unreadable.
  static bool ReadText(const std::string& relativePath, std::string& contents);
};

}  // namespace Engine
