#include "engine/sdl/SubBufferPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string_view>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define MS3D_HAVE_GLX 1
#endif

namespace Engine {

#if MS3D_HAVE_GLX
namespace {

class GlxSubBuffer final : public SubBufferPresenter {
 public:
  GlxSubBuffer(Display* display, GLXDrawable drawable) : display_(display), drawable_(drawable) {}
  void Present(int x, int y, int width, int height) override {
    glXCopySubBufferMESA(display_, drawable_, x, y, width, height);
  }

 private:
  Display* display_;
  GLXDrawable drawable_;
};

}  // namespace
#endif

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::Create(SDL_Window* window) {
#if MS3D_HAVE_GLX
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || std::string_view(driver) != "x11") return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  // SDL may have made an EGL context instead; then there is no GLX drawable.
  if (!glXGetCurrentContext()) return nullptr;
  if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) return nullptr;
  GLXDrawable drawable = glXGetCurrentDrawable();
  if (!drawable) return nullptr;
  return std::make_unique<GlxSubBuffer>(display, drawable);
#else
  (void)window;
  return nullptr;
#endif
}

}  // namespace Engine
