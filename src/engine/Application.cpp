#include "engine/Application.h"

#include "engine/Logger.h"
#include "engine/World.h"

namespace Engine::Application {
namespace {
std::string& LastUrl() {
  static std::string url;
  return url;
}
}  // namespace

std::string Version() { return MS3D_VERSION; }
std::string StorePageUrl() { return MS3D_STORE_URL; }

bool OpenURL(const std::string& url) {
  LastUrl() = url;
  if (Backend* backend = World::Get().GetBackend()) return backend->OpenURL(url);
  LogInfo("OpenURL (no backend): " + url);
  return false;
}

const std::string& LastOpenedURL() { return LastUrl(); }

}  // namespace Engine::Application
