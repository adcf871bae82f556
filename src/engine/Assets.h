#pragma once
// Reading asset files relative to the assets folder. With a backend set, its
// ReadAsset is used (SDL's file access on phones).
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Signal.h"

namespace Engine {

class Assets {
 public:
  static void SetFolder(std::filesystem::path folder);
  static std::filesystem::path Folder();
  // The file's bytes, whatever it holds (JSON, WAV, a font). False when it is
  // missing, pending or unreadable, or the path is not a safe asset path.
  static bool Read(const std::string& relativePath, std::string& contents);

  // Files the platform delivers after start (a page fetches them once its
  // first frame is up). Until one arrives it is pending, not missing: a reader
  // may stand in for it and fill it in when Arrived() announces it.
  static void ExpectLater(const std::string& relativePath);
  static bool Pending(const std::string& relativePath);
  static void Arrived(const std::string& relativePath);
  static Signal<const std::string&>& Arrivals();
};

// True for a relative path that stays inside the assets folder: not empty, no
// NUL, not absolute (no leading separator, no drive), and no ".." part, with
// '\' counted as a separator too so that no platform reads it as a way up.
// A ".." inside a name ("v1..2.json") is only a name.
bool IsSafeAssetPath(std::string_view path);

// The whole of a regular file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& contents);

}  // namespace Engine
