#pragma once
// Presents only the changed rectangle of the back buffer, where the window
// system can copy part of it to the window (GLX_MESA_copy_sub_buffer on X11).
// The back buffer is then never swapped, so it keeps the whole picture and
// a frame costs what changed, with no full-screen copy.
//
// Mesa gives the back buffer the window's new size only at a swap: until then
// it draws the new size into the old buffer, and a box beyond the old buffer
// is an X error. So after a size change the buffer is swapped once before any
// box is shown, and every box is clipped to the buffer.
#include <memory>

#include "engine/gles/ScreenDamage.h"

struct SDL_Window;

namespace Engine {

class SubBufferPresenter {
 public:
  // Null when the window system cannot copy part of the back buffer.
  static std::unique_ptr<SubBufferPresenter> Create(SDL_Window* window);
  virtual ~SubBufferPresenter() = default;

  // Call when the window may have changed size, before drawing the frame:
  // swaps, so the next drawing gets a buffer of the window's present size.
  virtual void FollowWindowSize() = 0;
  // The size the back buffer has, or takes at the next drawing.
  virtual int BufferWidth() const = 0;
  virtual int BufferHeight() const = 0;
  // Shows `box` (pixels, origin bottom-left) clipped to the buffer, and
  // returns what was shown: empty when nothing of it lies inside.
  virtual ScreenBox Present(const ScreenBox& box) = 0;
};

// `box` less what lies outside a buffer of `width` x `height`.
ScreenBox ClipToBuffer(const ScreenBox& box, int width, int height);

}  // namespace Engine
