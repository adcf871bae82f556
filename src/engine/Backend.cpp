#include "engine/Backend.h"

#include "engine/Assets.h"

namespace Engine {

bool KeyFromName(std::string_view name, Key& key) {
  static constexpr std::pair<std::string_view, Key> names[] = {{"ArrowUp", Key::Up},
                                                               {"ArrowDown", Key::Down},
                                                               {"ArrowLeft", Key::Left},
                                                               {"ArrowRight", Key::Right},
                                                               {" ", Key::Space},
                                                               {"Spacebar", Key::Space},
                                                               {"Enter", Key::Enter},
                                                               {"Escape", Key::Escape},
                                                               {"Esc", Key::Escape},
                                                               {"Tab", Key::Tab},
                                                               {"f", Key::F},
                                                               {"F", Key::F}};
  for (const auto& [text, value] : names)
    if (text == name) {
      key = value;
      return true;
    }
  return false;
}

bool Backend::ReadAsset(const std::string& relativePath, std::string& contents) {
  return IsSafeAssetPath(relativePath) && ReadAssetFile(relativePath, contents);
}

bool Backend::ReadAssetFile(const std::string& relativePath, std::string& contents) {
  return ReadWholeFile(Assets::Folder() / relativePath, contents);
}

}  // namespace Engine
