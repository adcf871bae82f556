#pragma once
// A font file's bytes: read whole into memory, or held by someone else (a
// mapping of the file, where only the tables and glyphs that are drawn ever
// become resident, so every character a nickname may hold stays drawable for
// the cost of those used).
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class FontFile {
 public:
  FontFile() = default;
  FontFile(std::string bytes) : bytes_(std::move(bytes)) {}  // NOLINT: read bytes stand for a file
  FontFile(const char* bytes) : bytes_(bytes) {}             // NOLINT
  // Bytes that stay valid while `owner` lives.
  FontFile(std::string_view bytes, std::shared_ptr<const void> owner) : held_(bytes), owner_(std::move(owner)) {}

  std::string_view Bytes() const { return owner_ ? held_ : std::string_view(bytes_); }
  bool Empty() const { return Bytes().empty(); }

 private:
  std::string bytes_;
  std::string_view held_;
  std::shared_ptr<const void> owner_;
};

}  // namespace Engine
