/*
 * Takes the X11 display from SDL's window and asks GLX whether the renderer is accelerated. Each
 * step that fails ends in an empty result, as does a build without GLX, so callers must tell
 * "unknown" from "false".
 */
#include "engine/sdl/RendererQuery.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string_view>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define MS3D_HAVE_GLX 1
#endif

namespace Engine {

std::optional<bool> RendererIsSoftware(SDL_Window* window) {
#if MS3D_HAVE_GLX
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || std::string_view(driver) != "x11") return std::nullopt;
  SDL_SysWMinfo info;
  // SDL reads this version to learn which struct layout the caller has, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* display = info.info.x11.display;
  const int screen = DefaultScreen(display);
  if (!epoxy_has_glx_extension(display, screen, "GLX_MESA_query_renderer")) return std::nullopt;
  unsigned accelerated = 0;
  if (!glXQueryRendererIntegerMESA(display, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated))
    return std::nullopt;
  return accelerated == 0;
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace Engine
