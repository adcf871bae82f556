/*
 * Copies boxes of the back buffer to an X11 window through GLX, or gives no presenter where the
 * build or the running display lacks what that needs. Create checks the driver, the current
 * context and the extension before it builds the GLX presenter, whose stored size then bounds each
 * Present. FollowWindowSize renews that size after a swap.
 */
#include "engine/sdl/SubBufferPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <string_view>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MS3D_WITH_X11) && __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define MS3D_HAVE_GLX 1
#endif

namespace Engine {

// In a 640 x 480 buffer, a box from (-5, 10) to (50, 700) becomes (0, 10) to (50, 480). One wholly
// outside comes back as the default box, not with crossed corners.
ScreenBox ClipToBuffer(const ScreenBox& box, int width, int height) {
  ScreenBox clipped{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width), std::min(box.y1, height)};
  return clipped.Empty() ? ScreenBox{} : clipped;
}

#if MS3D_HAVE_GLX
namespace {

class GlxSubBuffer final : public SubBufferPresenter {
 public:
  GlxSubBuffer(Display* display, Window window, GLXDrawable drawable)
      : display_(display), window_(window), drawable_(drawable) {
    ReadWindowSize();
  }

  void FollowWindowSize() override {
    // The swap shows what the buffer holds, which is what the window showed.
    glXSwapBuffers(display_, drawable_);
    // Mesa reads the window's size at the next drawing; so does this, as near to it as can be.
    ReadWindowSize();
  }
  int BufferWidth() const override { return width_; }
  int BufferHeight() const override { return height_; }

  ScreenBox Present(const ScreenBox& box) override {
    const ScreenBox shown = ClipToBuffer(box, width_, height_);
    if (!shown.Empty())
      glXCopySubBufferMESA(display_, drawable_, shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
    return shown;
  }

 private:
  void ReadWindowSize() {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // A failed query keeps the last known size.
    if (XGetGeometry(display_, window_, &root, &x, &y, &width, &height, &border, &depth)) {
      width_ = static_cast<int>(width);
      height_ = static_cast<int>(height);
    }
  }

  Display* display_;
  Window window_;
  GLXDrawable drawable_;
  int width_ = 0, height_ = 0;
};

}  // namespace
#endif

std::unique_ptr<SubBufferPresenter> SubBufferPresenter::Create(SDL_Window* window) {
#if MS3D_HAVE_GLX
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || std::string_view(driver) != "x11") return nullptr;
  SDL_SysWMinfo info;
  // SDL reads this version to know which layout of the struct the caller has, so it is set before
  // the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  // SDL may have made an EGL context instead; then there is no GLX drawable.
  if (!glXGetCurrentContext()) return nullptr;
  if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) return nullptr;
  GLXDrawable drawable = glXGetCurrentDrawable();
  if (!drawable) return nullptr;
  return std::make_unique<GlxSubBuffer>(display, info.info.x11.window, drawable);
#else
  (void)window;
  return nullptr;
#endif
}

}  // namespace Engine
