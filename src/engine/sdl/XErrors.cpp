#include "engine/sdl/XErrors.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#if defined(MS3D_WITH_X11)
#include <X11/Xlib.h>
#endif

namespace Engine {
namespace {

#if defined(MS3D_WITH_X11)
struct Noted {
  int count = 0;
  std::string first;
};

// Xlib calls the handler on the thread making X calls, the main one.
Noted& Errors() {
  static Noted noted;
  return noted;
}

int OnRequestFailed(Display* display, XErrorEvent* error) {
  // No request may be made from here; Xlib's own handler reads the error text too.
  Noted& noted = Errors();
  if (noted.count++ > 0) return 0;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  noted.first = std::string(text) + " (request " + std::to_string(error->request_code) + "." +
                std::to_string(error->minor_code) + ", resource " + std::to_string(error->resourceid) + ")";
  return 0;
}
#endif

}  // namespace

void WatchForXErrors() {
#if defined(MS3D_WITH_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  Errors() = {};
  XSetErrorHandler(OnRequestFailed);
#endif
}

XErrorReport TakeXErrors() {
  XErrorReport report;
#if defined(MS3D_WITH_X11)
  Noted& noted = Errors();
  report.count = noted.count;
  report.first = std::move(noted.first);
  noted = {};
#endif
  return report;
}

}  // namespace Engine
