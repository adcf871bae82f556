// The browser's save medium: one record in window.localStorage, which keeps
// it across reloads and writes each setItem whole.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/save/KeyValueStorage.h"
#include "engine/save/RecordSaveMedium.h"
#include "engine/save/SaveMedium.h"

namespace {

// localStorage can be missing or refuse access (a sandboxed frame, storage
// switched off), and setItem throws when the quota is reached: each call
// answers "refused" instead. Texts cross as UTF-8 with their length, so a
// NUL inside one is kept. The bodies are JavaScript.
// clang-format off
EM_JS(int, ms3d_storage_get, (const char* key, char** text, int* size), {
  try {
    const value = window.localStorage.getItem(UTF8ToString(key));
    if (value === null) return 0;
    const bytes = new TextEncoder().encode(value);
    const copy = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, copy);
    HEAP32[text >> 2] = copy;
    HEAP32[size >> 2] = bytes.length;
    return 1;
  } catch (e) {
    return -1;
  }
});

EM_JS(int, ms3d_storage_set, (const char* key, const char* value, int size), {
  try {
    const text = new TextDecoder().decode(HEAPU8.slice(value, value + size));
    window.localStorage.setItem(UTF8ToString(key), text);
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
  Engine::StorageRead Get(std::string_view key) override {
    char* text = nullptr;
    int size = 0;
    const int found = ms3d_storage_get(std::string(key).c_str(), &text, &size);
    if (found < 0) return {Engine::StorageRead::Status::Refused, {}};
    if (found == 0) return {};
    Engine::StorageRead read{Engine::StorageRead::Status::Found, std::string(text, static_cast<std::size_t>(size))};
    std::free(text);
    return read;
  }

  bool Set(std::string_view key, std::string_view value) override {
    return ms3d_storage_set(std::string(key).c_str(), value.data(), static_cast<int>(value.size())) == 1;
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
