// The browser's save medium: one record in window.localStorage, which keeps
// it across reloads and writes each setItem whole.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/KeyValueStorage.h"
#include "engine/RecordSaveMedium.h"
#include "engine/SaveMedium.h"

namespace {

// localStorage can be missing or refuse access (a sandboxed frame, storage
// switched off), and setItem throws when the quota is reached: each call
// answers "nothing" or "refused" instead. The bodies are JavaScript.
// clang-format off
EM_JS(char*, ms3d_storage_get, (const char* key), {
  try {
    const value = window.localStorage.getItem(UTF8ToString(key));
    if (value === null) return 0;
    const size = lengthBytesUTF8(value) + 1;
    const copy = _malloc(size);
    stringToUTF8(value, copy, size);
    return copy;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, ms3d_storage_set, (const char* key, const char* value, int size), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value, size));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, ms3d_storage_remove, (const char* key), {
  try {
    window.localStorage.removeItem(UTF8ToString(key));
  } catch (e) {
  }
});
// clang-format on

class LocalStorage final : public Engine::KeyValueStorage {
 public:
  std::optional<std::string> Get(std::string_view key) override {
    char* value = ms3d_storage_get(std::string(key).c_str());
    if (!value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
  }

  bool Set(std::string_view key, std::string_view value) override {
    const std::string text(value);
    return ms3d_storage_set(std::string(key).c_str(), text.c_str(), static_cast<int>(text.size())) == 1;
  }

  void Remove(std::string_view key) override { ms3d_storage_remove(std::string(key).c_str()); }

  std::string Name() const override { return "localStorage"; }
};

}  // namespace

namespace Engine {

// The page's origin already makes the storage the player's own, so the
// folder plays no part.
std::unique_ptr<SaveMedium> OpenSaveMedium(const std::filesystem::path&) {
  return std::make_unique<RecordSaveMedium>(std::make_shared<LocalStorage>(), "minesweeper3d.save");
}

}  // namespace Engine
