#pragma once
// Touch and mouse in CSS pixels (origin top-left) to the engine's pointer in
// canvas pixels (origin bottom-left). The first finger down is the pointer
// until it lifts; other fingers are ignored. A right button is Secondary.
#include <optional>
#include <vector>

#include "engine/Backend.h"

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
  void MouseMove(bool rightOnly, double x, double y);

  // A key pressed (KeyboardEvent.key); true when the game plays with it.
  bool KeyDown(std::string_view name, bool shift);
  // Moves this frame's events to `out`.
  void Take(std::vector<PointerEvent>& out);
  void Take(std::vector<KeyPress>& out);
  // A finger or the mouse has pressed since the page opened (audio may start).
  bool HasBeenTouched() const { return touched_; }

 private:
  glm::vec2 ToScreen(double x, double y) const;
  void Push(PointerAction action, PointerButton button, double x, double y);

  double scaleX_ = 1.0, scaleY_ = 1.0;
  int height_ = 1;
  std::optional<long> finger_;
  bool touched_ = false;
  std::vector<PointerEvent> pending_;
  std::vector<KeyPress> keys_;
};

}  // namespace Engine
