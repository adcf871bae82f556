#pragma once
// Touch and mouse in CSS pixels (origin top-left) to the engine's input in
// canvas pixels (origin bottom-left): the first finger is the pointer until it
// lifts, and a second finger makes the touch a pinch (TouchGestures.h); a
// right button is Secondary; the wheel and a right or middle drag zoom and move the view.
#include "engine/Backend.h"
#include "engine/TouchGestures.h"

namespace Engine {

class WebInput {
 public:
  // Canvas pixels per CSS pixel, and the canvas height in pixels.
  void SetScale(double scaleX, double scaleY, int heightPixels);

  void TouchStart(long id, double x, double y);
  void TouchMove(long id, double x, double y);
  void TouchEnd(long id, double x, double y);  // lifted or cancelled
  // `button` as the DOM numbers it: 0 left, 2 right; others are ignored.
  void MouseDown(int button, double x, double y);
  void MouseUp(int button, double x, double y);
  // `buttons` as the DOM's bit set: 1 left, 2 right, 4 middle.
  void MouseMove(int buttons, double x, double y, double movedX, double movedY);
  // `deltaY` in CSS pixels, positive away from the screen (zooms out).
  void Wheel(double x, double y, double deltaY);

  // A key pressed (KeyboardEvent.key); true when the game plays with it.
  bool KeyDown(std::string_view name, bool shift);
  // Moves this frame's events to `out`.
  void Take(FrameEvents& out);
  // A finger or the mouse has pressed since the page opened (audio may start).
  bool HasBeenTouched() const { return touched_; }

 private:
  glm::vec2 ToScreen(double x, double y) const;
  void Push(PointerAction action, PointerButton button, double x, double y);

  double scaleX_ = 1.0, scaleY_ = 1.0;
  int height_ = 1;
  TouchGestures touches_;
  bool touched_ = false;
  FrameEvents pending_;
};

}  // namespace Engine
