/*
 * Keeps the application's identity, its motion setting and the last address and announcement in
 * function-local statics, which are built at first use and so need no start-up order between
 * source files. Opening, announcing and vibrating are passed to the world's backend when there is
 * one.
 */
#include "engine/Application.h"

#include "engine/Logger.h"
#include "engine/World.h"

namespace Engine::Application {
namespace {
std::string& LastUrl() {
  static std::string url;
  return url;
}
bool& ReducedMotionFlag() {
  static bool reduced = false;
  return reduced;
}
Identity& CurrentIdentity() {
  static Identity identity;
  return identity;
}
}  // namespace

// Replaces the whole identity; before the first call its fields are empty, so HasStorePage returns
// false.
void SetIdentity(Identity identity) { CurrentIdentity() = std::move(identity); }
const Identity& GetIdentity() { return CurrentIdentity(); }
std::string Version() { return CurrentIdentity().version; }
std::string StorePageUrl() { return CurrentIdentity().storePageUrl; }
bool HasStorePage() { return !CurrentIdentity().storePageUrl.empty(); }

bool OpenURL(const std::string& url) {
  // Recorded before the backend is asked, so the address is kept even when opening it fails.
  LastUrl() = url;
  if (Backend* backend = World::Get().GetBackend()) return backend->OpenURL(url);
  LogInfo("OpenURL (no backend): " + url);
  return false;
}

const std::string& LastOpenedURL() { return LastUrl(); }

void SetReducedMotion(bool reduced) { ReducedMotionFlag() = reduced; }
bool ReducedMotion() { return ReducedMotionFlag(); }

std::string& LastAnnounced() {
  static std::string text;
  return text;
}

void Announce(const std::string& text) {
  LastAnnounced() = text;
  if (Backend* backend = World::Get().GetBackend()) backend->Announce(text);
}

const std::string& LastAnnouncement() { return LastAnnounced(); }

void Vibrate(std::span<const int> pattern) {
  if (Backend* backend = World::Get().GetBackend()) backend->Vibrate(pattern);
}

}  // namespace Engine::Application
