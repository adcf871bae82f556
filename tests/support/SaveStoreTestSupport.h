#pragma once
// Helpers shared by the save store tests: a scratch folder, log line counting and
// running a check without root's privileges (root reads any file, writes any folder).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Logger.h"

namespace SaveStoreTesting {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ms3d-save-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::size_t CountContaining(const Engine::LogCapture& log, std::string_view text) {
  const auto& messages = log.Messages();
  return static_cast<std::size_t>(std::count_if(
      messages.begin(), messages.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

inline void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names in `folder` starting with `prefix`.
inline std::vector<fs::path> FilesStartingWith(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

constexpr uid_t kNobody = 65534;

// Lets the unprivileged user of RunUnprivileged own `path`.
inline void HandToUnprivileged(const fs::path& path) {
  if (geteuid() == 0 && chown(path.c_str(), kNobody, kNobody) != 0) std::perror("chown");
}

// Runs `check` in a child process that has dropped root. The check returns its
// failure text (empty when it passed); so does this, with the child's crash.
inline std::string RunUnprivileged(const std::function<std::string()>& check) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(channel[0]);
    std::string failure;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) failure = "cannot drop root privileges";
    else failure = check();
    if (!failure.empty() && write(channel[1], failure.data(), failure.size()) < 0) _exit(2);
    _exit(0);
  }
  close(channel[1]);
  std::string failure;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure += " (the check's process died)";
  return failure;
}

}  // namespace SaveStoreTesting
