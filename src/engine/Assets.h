#pragma once
// Reading asset files relative to the assets folder. With a backend set, its
// ReadAsset is used (SDL's file access on phones).
#include <filesystem>
#include <string>

#include "engine/Signal.h"

namespace Engine {

class Assets {
 public:
  static void SetFolder(std::filesystem::path folder);
  static std::filesystem::path Folder();
  // False when the file is missing or unreadable.
  static bool ReadText(const std::string& relativePath, std::string& contents);

  // Files the platform delivers after start (a page fetches them once its
  // first frame is up). Until one arrives it is pending, not missing: a reader
  // may stand in for it and fill it in when Arrived() announces it.
  static void ExpectLater(const std::string& relativePath);
  static bool Pending(const std::string& relativePath);
  static void Arrived(const std::string& relativePath);
  static Signal<const std::string&>& Arrivals();
};

}  // namespace Engine
