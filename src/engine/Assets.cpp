#include "engine/Assets.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Not looked for before it arrives: in the browser a missing file costs a
  // thrown error inside the file system's lookup.
  if (Pending(relativePath)) return false;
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
  // C stdio and not iostreams: the browser build would carry their code only for this.
  // Opened without waiting (a FIFO would block), and its kind asked of the
  // open file rather than by path: in the browser each path lookup is slow.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(fd, "rb"), std::fclose);
  if (!file) {
    close(fd);
    return false;
  }
  // One read of the size the file has now (each read is a call out of the
  // wasm in the browser), then on to the end in case it grew meanwhile.
  std::string data(static_cast<size_t>(status.st_size), '\0');
  data.resize(std::fread(data.data(), 1, data.size(), file.get()));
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
