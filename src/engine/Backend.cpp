/*
 * Holds the parts of a backend that are the same on every platform: key names, asset reading and
 * opening addresses. ReadAsset and OpenURL are not virtual; they check their argument first and
 * only then call the virtual hook a platform may replace, so an override cannot skip the check.
 */
#include "engine/Backend.h"

#include <algorithm>
#include <cctype>

#include "engine/Assets.h"
#include "engine/Logger.h"

namespace Engine {

// Names match exactly, case included, so both "f" and "F" are listed. On false, `key` is left
// untouched.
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

bool IsWebAddress(std::string_view url) {
  auto startsWith = [url](std::string_view scheme) {
    return url.size() > scheme.size() && std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
             return a == std::tolower(static_cast<unsigned char>(b));
           });
  };
  return startsWith("https://") || startsWith("http://");
}

bool Backend::OpenURL(const std::string& url) {
  if (!IsWebAddress(url)) {
    LogWarning("Not opening '" + url + "': only http and https addresses are opened");
    return false;
  }
  return OpenWebAddress(url);
}

}  // namespace Engine
