#include "engine/Assets.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/World.h"

namespace Engine {
namespace {
std::filesystem::path& FolderSetting() {
  static std::filesystem::path folder = [] {
    if (const char* env = std::getenv("MS3D_ASSETS")) return std::filesystem::path(env);
    return std::filesystem::path(MS3D_SOURCE_ASSETS);
  }();
  return folder;
}

std::set<std::string>& PendingFiles() {
  static std::set<std::string> pending;
  return pending;
}
}  // namespace

void Assets::SetFolder(std::filesystem::path folder) { FolderSetting() = std::move(folder); }
std::filesystem::path Assets::Folder() { return FolderSetting(); }

bool Assets::ReadText(const std::string& relativePath, std::string& contents) {
  if (relativePath.find("..") != std::string::npos) return false;  // assets stay inside their folder
  if (World::Exists()) {
    if (Backend* backend = World::Get().GetBackend()) return backend->ReadAsset(relativePath, contents);
  }
  std::ifstream in(Folder() / relativePath, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  contents = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

void Assets::ExpectLater(const std::string& relativePath) { PendingFiles().insert(relativePath); }
bool Assets::Pending(const std::string& relativePath) { return PendingFiles().contains(relativePath); }

void Assets::Arrived(const std::string& relativePath) {
  if (PendingFiles().erase(relativePath) == 0) return;
  Arrivals().Invoke(relativePath);
}

Signal<const std::string&>& Assets::Arrivals() {
  static Signal<const std::string&> arrivals;
  return arrivals;
}

}  // namespace Engine
