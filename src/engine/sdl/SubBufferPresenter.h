#pragma once
// Presents only the changed rectangle of the back buffer, where the window
// system can copy part of it to the window (GLX_MESA_copy_sub_buffer on X11).
// The back buffer is then never swapped, so it keeps the whole picture and
// a frame costs what changed, with no full-screen copy.
#include <memory>

struct SDL_Window;

namespace Engine {

class SubBufferPresenter {
 public:
  // Null when the window system cannot copy part of the back buffer.
  static std::unique_ptr<SubBufferPresenter> Create(SDL_Window* window);
  virtual ~SubBufferPresenter() = default;
  // Pixels, origin bottom-left.
  virtual void Present(int x, int y, int width, int height) = 0;
};

}  // namespace Engine
