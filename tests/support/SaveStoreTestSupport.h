#pragma once
// Helpers shared by the save store tests: a scratch folder, log line counting, a
// full disk, and running a check without root's privileges (root reads any
// file, writes any folder).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Logger.h"
#include "engine/save/KeyValueStorage.h"
#include "engine/save/RecordSaveMedium.h"
#include "engine/save/SaveStore.h"

namespace SaveStoreTesting {

namespace fs = std::filesystem;

class TempFolder {
 public:
  explicit TempFolder(const fs::path& parent = fs::temp_directory_path()) {
    std::string pattern = (parent / "ms3d-save-XXXXXX").string();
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

// The two media a SaveStore keeps its values in, each opened afresh by Reopen
// so that values must come back from what was stored.
class SqliteFile {
 public:
  Engine::SaveStore& Reopen() {
    store_.reset();
    store_ = std::make_unique<Engine::SaveStore>(folder_.Path());
    return *store_;
  }
  Engine::SaveStore& Store() { return store_ ? *store_ : Reopen(); }
  fs::path File() const { return folder_ / "save.db"; }

 protected:
  TempFolder folder_;
  std::unique_ptr<Engine::SaveStore> store_;
};

class BrowserRecord {
 public:
  static constexpr const char* kKey = "save";

  Engine::SaveStore& Reopen() {
    store_.reset();
    store_ = std::make_unique<Engine::SaveStore>(std::make_unique<Engine::RecordSaveMedium>(storage_, kKey));
    return *store_;
  }
  Engine::SaveStore& Store() { return store_ ? *store_ : Reopen(); }
  std::string Record() const { return Stored(kKey); }
  std::string Stored(const std::string& key) const {
    const auto& values = storage_->Values();
    const auto found = values.find(key);
    return found != values.end() ? found->second : "";
  }
  // Keys of the storage other than the record's own.
  std::vector<std::string> OtherKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : storage_->Values())
      if (key != kKey) keys.push_back(key);
    return keys;
  }

 protected:
  std::shared_ptr<Engine::MemoryStorage> storage_ = std::make_shared<Engine::MemoryStorage>();
  std::unique_ptr<Engine::SaveStore> store_;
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

// Makes the disk "full" for this process: writes past `bytes` into any file fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void Lift() {
    if (lifted_) return;
    lifted_ = true;
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool lifted_ = false;
};

constexpr uid_t kNobody = 65534;

// Lets the unprivileged user of RunUnprivileged own `path`.
inline void HandToUnprivileged(const fs::path& path) {
  if (geteuid() == 0 && chown(path.c_str(), kNobody, kNobody) != 0) std::perror("chown");
}

// Runs `check` in a child process, as a second copy of the game would run;
// `asNobody` drops root first. The check returns its failure text (empty when
// it passed); so does this, with the child's crash.
inline std::string RunInChild(const std::function<std::string()>& check, bool asNobody = false) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(channel[0]);
    std::string failure;
    if (asNobody && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      failure = "cannot drop root privileges";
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

// Runs `check` in a child process that has dropped root (root reads and writes anything).
inline std::string RunUnprivileged(const std::function<std::string()>& check) { return RunInChild(check, true); }

}  // namespace SaveStoreTesting
