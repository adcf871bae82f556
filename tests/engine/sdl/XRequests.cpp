/*
 * Reaches the X connection under an SDL window to wait for it or to provoke an error on it;
 * without X11 the display is null and both calls return false.
 */
#include "XRequests.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(MS3D_WITH_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define MS3D_TEST_X11 1
#endif

namespace Engine {
namespace {

#if MS3D_TEST_X11
Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version filled in beforehand.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
#else
void* XDisplayOf(SDL_Window*) { return nullptr; }
#endif

}  // namespace

bool SyncWithX(SDL_Window* window) {
  auto* display = XDisplayOf(window);
  if (!display) return false;
#if MS3D_TEST_X11
  XSync(display, False);
#endif
  return true;
}

bool RefuseAnXRequest(SDL_Window* window) {
  auto* display = XDisplayOf(window);
  if (!display) return false;
#if MS3D_TEST_X11
  // Xlib only queues this; the sync below brings the error back.
  XFreePixmap(display, 0x1fffffff);  // no such pixmap
#endif
  return SyncWithX(window);
}

}  // namespace Engine
