/*
 * Stores one callback for the process and has Xlib's I/O error handler run it when the X11
 * connection breaks. With another video driver, or none, nothing is installed.
 */
#include "engine/sdl/DisplayLoss.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "engine/Logger.h"

#if defined(MS3D_WITH_X11)
#include <X11/Xlib.h>
#endif

namespace Engine {
namespace {

// Xlib's handler takes no user data, so the callback has to live in a static.
std::function<void()>& LostHandler() {
  static std::function<void()> handler;
  return handler;
}

#if defined(MS3D_WITH_X11)
int OnConnectionLost(Display*) {
  LogError("The connection to the display was lost; leaving as a quit would");
  // Xlib exits once this returns; the handler must not run twice.
  if (auto handler = std::exchange(LostHandler(), {})) handler();
  return 0;
}
#endif

}  // namespace

void WatchForLostDisplay(std::function<void()> onLost) {
#if defined(MS3D_WITH_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  LostHandler() = std::move(onLost);
  XSetIOErrorHandler(OnConnectionLost);
#else
  (void)onLost;
#endif
}

}  // namespace Engine
