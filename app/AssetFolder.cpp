/*
 * Settles on one existing folder and logs it, or fails with a message. A non-empty flag wins over
 * a non-empty environment variable, and either one ends the search even when it is not a folder,
 * so a mistyped path is reported instead of being covered by a fallback. Only without both are
 * candidates gathered and probed in order.
 */
#include "AssetFolder.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/Logger.h"

namespace fs = std::filesystem;

namespace {
bool IsFolder(const fs::path& path) {
  // With the error_code overload a path that cannot be examined counts as no folder instead of
  // throwing.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Empty when the running binary's folder cannot be told (then only the fixed folder is tried).
fs::path BinaryFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

bool Explicit(const std::string& where, const fs::path& path, fs::path& folder, std::string& error) {
  if (!IsFolder(path)) {
    error = where + " " + path.string() + " is not a folder";
    return false;
  }
  folder = path;
  Engine::LogInfo("assets from " + folder.string() + " (" + where + ")");
  return true;
}
}  // namespace

bool ChooseAssetFolder(const std::string& flag, fs::path& folder, std::string& error) {
  if (!flag.empty()) return Explicit("--assets", flag, folder, error);
  if (const char* env = std::getenv("MS3D_ASSETS"); env && *env) return Explicit("MS3D_ASSETS", env, folder, error);

  std::vector<fs::path> candidates;
  if (const fs::path bin = BinaryFolder(); !bin.empty()) {
    // Folds ".." as text, without reading the disk: /opt/bin/../share/minesweeper3d becomes
    // /opt/share/minesweeper3d.
    candidates.push_back((bin / MS3D_DATA_FROM_BIN).lexically_normal());
    candidates.push_back(bin / "assets");
  }
  candidates.push_back(MS3D_DATA_DIR);
  for (const fs::path& candidate : candidates) {
    if (!IsFolder(candidate)) continue;
    folder = candidate;
    Engine::LogInfo("assets from " + folder.string());
    return true;
  }
  error = "no assets folder found; looked in";
  for (size_t i = 0; i < candidates.size(); ++i) error += (i ? ", " : " ") + candidates[i].string();
  error += " (use --assets DIR)";
  return false;
}
