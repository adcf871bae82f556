/*
 * Reads asset files for a backend, with ReadAsset checking the path before it calls the
 * overridable ReadAssetFile, whose default uses the assets folder.
 */
#include "engine/Backend.h"

#include "engine/Assets.h"

namespace Engine {

bool Backend::ReadAsset(const std::string& relativePath, std::string& contents) {
  return IsSafeAssetPath(relativePath) && ReadAssetFile(relativePath, contents);
}

bool Backend::ReadAssetFile(const std::string& relativePath, std::string& contents) {
  return ReadWholeFile(Assets::Folder() / relativePath, contents);
}

}  // namespace Engine
