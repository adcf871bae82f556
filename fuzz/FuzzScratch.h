#pragma once
// A scratch folder of the fuzz run's own (save files, broken databases),
// made on first use and removed when the process ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline void RemoveScratch();

inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ms3d-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit(RemoveScratch);
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(Scratch(), ec);
}

}  // namespace fuzz
