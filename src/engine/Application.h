#pragma once
// Application services: who the application is, its store page, opening a web
// address. The application hands its identity over before anything asks.
#include <span>
#include <string>

namespace Engine::Application {

struct Identity {
  std::string name;  // shown to the player: the window's title
  std::string version;
  std::string storePageUrl;      // where the review buttons lead; empty: nowhere, so no review is asked for
  std::string preferenceFolder;  // the per-user data folder's name
};

void SetIdentity(Identity identity);
const Identity& GetIdentity();
std::string Version();
std::string StorePageUrl();
bool HasStorePage();
// Opens a web address through the backend (no shell); the last address is kept for tests.
bool OpenURL(const std::string& url);
const std::string& LastOpenedURL();
// The player asks for less motion (the system's setting, or a switch): the
// game keeps still what only decorates, and keeps its timed rules.
void SetReducedMotion(bool reduced);
bool ReducedMotion();
// Says `text` to a screen reader, through the backend; the last is kept for tests.
void Announce(const std::string& text);
const std::string& LastAnnouncement();
// Vibrates the device through the backend (milliseconds on, off, on, ...).
void Vibrate(std::span<const int> pattern);

}  // namespace Engine::Application
