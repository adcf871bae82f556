#include "engine/web/WebInput.h"

namespace Engine {

void WebInput::SetScale(double scaleX, double scaleY, int heightPixels) {
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  height_ = heightPixels;
}

glm::vec2 WebInput::ToScreen(double x, double y) const {
  return {float(x * scaleX_), float(double(height_) - y * scaleY_)};
}

void WebInput::Push(PointerAction action, PointerButton button, double x, double y) {
  pending_.push_back(PointerEvent{action, button, ToScreen(x, y)});
}

void WebInput::TouchStart(long id, double x, double y) {
  touched_ = true;
  if (finger_) return;
  finger_ = id;
  Push(PointerAction::Down, PointerButton::Primary, x, y);
}

void WebInput::TouchMove(long id, double x, double y) {
  if (finger_ == id) Push(PointerAction::Move, PointerButton::Primary, x, y);
}

void WebInput::TouchEnd(long id, double x, double y) {
  if (finger_ != id) return;
  finger_.reset();
  Push(PointerAction::Up, PointerButton::Primary, x, y);
}

void WebInput::MouseDown(int button, double x, double y) {
  touched_ = true;
  if (button == 0) Push(PointerAction::Down, PointerButton::Primary, x, y);
  else if (button == 2) Push(PointerAction::Down, PointerButton::Secondary, x, y);
}

void WebInput::MouseUp(int button, double x, double y) {
  if (button == 0) Push(PointerAction::Up, PointerButton::Primary, x, y);
  else if (button == 2) Push(PointerAction::Up, PointerButton::Secondary, x, y);
}

void WebInput::MouseMove(bool rightOnly, double x, double y) {
  Push(PointerAction::Move, rightOnly ? PointerButton::Secondary : PointerButton::Primary, x, y);
}

bool WebInput::KeyDown(std::string_view name, bool shift) {
  Key key;
  if (!KeyFromName(name, key)) return false;
  keys_.push_back({key, shift});
  return true;
}

void WebInput::Take(std::vector<KeyPress>& out) {
  out.insert(out.end(), keys_.begin(), keys_.end());
  keys_.clear();
}

void WebInput::Take(std::vector<PointerEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

}  // namespace Engine
