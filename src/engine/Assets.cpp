#include "engine/Assets.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "engine/World.h"

namespace Engine {
namespace {
std::filesystem::path& FolderSetting() {
  static std::filesystem::path folder;  // the application sets it
  return folder;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::set<std::string>& PendingFiles() {
  static std::set<std::string> pending;
  return pending;
}
}  // namespace

void Assets::SetFolder(std::filesystem::path folder) { FolderSetting() = std::move(folder); }
std::filesystem::path Assets::Folder() { return FolderSetting(); }

bool Assets::Read(const std::string& relativePath, std::string& contents) {
  if (World::Exists()) {
    if (Backend* backend = World::Get().GetBackend()) return backend->ReadAsset(relativePath, contents);
  }
  return IsSafeAssetPath(relativePath) && ReadWholeFile(Folder() / relativePath, contents);
}

bool IsSafeAssetPath(std::string_view path) {
  if (path.empty() || IsSeparator(path.front())) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive: "C:evil"
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& contents) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  // C stdio and not iostreams: the browser build would carry their code only for this.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "rb"), std::fclose);
  if (!file) return false;
  std::string data;
  char buffer[16384];
  while (size_t read = std::fread(buffer, 1, sizeof buffer, file.get())) data.append(buffer, read);
  if (std::ferror(file.get())) return false;
  contents = std::move(data);
  return true;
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
