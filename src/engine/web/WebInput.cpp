/*
 * Turns page input into engine events and queues them in one pending FrameEvents until Take hands
 * them over. Positions are converted on arrival with the scale SetScale stored last, so a new
 * scale affects only later events. Fingers go through the touch tracker, which is given the same
 * queue, while the mouse, wheel and key handlers add to it directly.
 */
#include "engine/web/WebInput.h"

#include <cmath>

namespace Engine {
namespace {
// A wheel's notch is about 100 CSS px of deltaY; each zooms by about 15 %.
constexpr double kZoomPerWheelPixel = 0.0014;
}  // namespace

void WebInput::SetScale(double scaleX, double scaleY, int heightPixels) {
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  height_ = heightPixels;
}

// The y axis flips: with a height of 600 and a scale of 2, y = 100 gives 600 - 200 = 400.
glm::vec2 WebInput::ToScreen(double x, double y) const {
  return {float(x * scaleX_), float(double(height_) - y * scaleY_)};
}

void WebInput::Push(PointerAction action, PointerButton button, double x, double y) {
  pending_.pointer.push_back(PointerEvent{action, button, ToScreen(x, y)});
}

void WebInput::TouchStart(long id, double x, double y) {
  touched_ = true;
  touches_.Down(id, ToScreen(x, y), pending_);
}

void WebInput::TouchMove(long id, double x, double y) { touches_.Move(id, ToScreen(x, y), pending_); }

void WebInput::TouchEnd(long id, double x, double y) { touches_.Up(id, ToScreen(x, y), pending_); }

void WebInput::MouseDown(int button, double x, double y) {
  touched_ = true;
  if (button == 0) Push(PointerAction::Down, PointerButton::Primary, x, y);
  else if (button == 2) Push(PointerAction::Down, PointerButton::Secondary, x, y);
}

void WebInput::MouseUp(int button, double x, double y) {
  if (button == 0) Push(PointerAction::Up, PointerButton::Primary, x, y);
  else if (button == 2) Push(PointerAction::Up, PointerButton::Secondary, x, y);
}

void WebInput::MouseMove(int buttons, double x, double y, double movedX, double movedY) {
  const bool rightOnly = (buttons & 2) && !(buttons & 1);
  Push(PointerAction::Move, rightOnly ? PointerButton::Secondary : PointerButton::Primary, x, y);
  // The mask 6 is right (2) plus middle (4); a held left button rules the pan out, so its drag
  // stays a plain pointer move.
  if ((buttons & 6) && !(buttons & 1)) {  // a right or middle drag moves the view, as two fingers do
    const glm::vec2 at = ToScreen(x, y);
    // Subtracting two converted points cancels the height: 10 CSS px down at scale 2 gives a y of
    // -20.
    pending_.gestures.push_back({at, 1.0f, at - ToScreen(x - movedX, y - movedY)});
  }
}

bool WebInput::KeyDown(std::string_view name, bool shift) {
  Key key;
  if (!KeyFromName(name, key)) return false;
  pending_.keys.push_back({key, shift});
  return true;
}

void WebInput::Wheel(double x, double y, double deltaY) {
  if (deltaY == 0.0 || !std::isfinite(deltaY)) return;
  // The exponential makes opposite turns cancel: deltaY 100 gives about 0.87 and -100 about 1.15,
  // whose product is 1.
  pending_.gestures.push_back({ToScreen(x, y), float(std::exp(-deltaY * kZoomPerWheelPixel)), glm::vec2(0.0f)});
}

// Appends, so events already in `out` stay ahead of these.
void WebInput::Take(FrameEvents& out) {
  out.pointer.insert(out.pointer.end(), pending_.pointer.begin(), pending_.pointer.end());
  out.gestures.insert(out.gestures.end(), pending_.gestures.begin(), pending_.gestures.end());
  out.keys.insert(out.keys.end(), pending_.keys.begin(), pending_.keys.end());
  pending_.pointer.clear();
  pending_.gestures.clear();
  pending_.keys.clear();
}

}  // namespace Engine
