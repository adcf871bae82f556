#pragma once
// A read-only file mapped into memory. Its pages are read from the file when
// first touched, and the system may drop them again, so a large file of which
// a little is used (a font's few glyphs) costs only that little.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace Engine {

class MappedFile {
 public:
  // Null when the file cannot be opened or mapped (a phone's packaged asset
  // is no file of its own): read it instead.
  static std::shared_ptr<const MappedFile> Open(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, size_t size) : data_(data), size_(size) {}
  void* data_;
  size_t size_;
};

}  // namespace Engine
