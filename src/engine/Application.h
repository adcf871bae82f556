#pragma once
// Application services: version string, store page, opening a web address.
#include <string>

namespace Engine::Application {

// The version the application was built as (from the build).
std::string Version();
// The game's store page (a build setting).
std::string StorePageUrl();
// Opens a web address through the backend (no shell); the last address is kept for tests.
bool OpenURL(const std::string& url);
const std::string& LastOpenedURL();

}  // namespace Engine::Application
