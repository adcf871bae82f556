#include "engine/TouchGestures.h"

#include <algorithm>
#include <cmath>

namespace Engine {

TouchGestures::Finger* TouchGestures::Find(int64_t finger) {
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == finger; });
  return it == fingers_.end() ? nullptr : &*it;
}

void TouchGestures::Down(int64_t finger, glm::vec2 at, FrameEvents& out) {
  if (fingers_.size() >= 2 || Find(finger)) return;
  if (fingers_.empty()) {
    fingers_.push_back({finger, at});
    pointing_ = true;
    out.pointer.push_back({PointerAction::Down, PointerButton::Primary, at});
    return;
  }
  fingers_.push_back({finger, at});
  if (pointing_) out.pointer.push_back({PointerAction::Cancel, PointerButton::Primary, fingers_.front().at});
  pointing_ = false;
}

void TouchGestures::Move(int64_t finger, glm::vec2 at, FrameEvents& out) {
  Finger* moved = Find(finger);
  if (!moved) return;
  if (pointing_) {
    moved->at = at;
    out.pointer.push_back({PointerAction::Move, PointerButton::Primary, at});
    return;
  }
  if (fingers_.size() < 2) {  // the other finger of a pinch has lifted
    moved->at = at;
    return;
  }
  const glm::vec2 centreBefore = (fingers_[0].at + fingers_[1].at) * 0.5f;
  const float spanBefore = glm::distance(fingers_[0].at, fingers_[1].at);
  moved->at = at;
  const glm::vec2 centre = (fingers_[0].at + fingers_[1].at) * 0.5f;
  const float span = glm::distance(fingers_[0].at, fingers_[1].at);
  // Fingers a pixel apart say nothing of a zoom.
  const float zoom = spanBefore >= 1.0f && span >= 1.0f ? span / spanBefore : 1.0f;
  out.gestures.push_back({centre, zoom, centre - centreBefore});
}

void TouchGestures::Up(int64_t finger, glm::vec2 at, FrameEvents& out) {
  Finger* lifted = Find(finger);
  if (!lifted) return;
  const bool first = lifted == &fingers_.front();
  fingers_.erase(fingers_.begin() + (lifted - fingers_.data()));
  if (pointing_ && first) {
    pointing_ = false;
    out.pointer.push_back({PointerAction::Up, PointerButton::Primary, at});
  }
  // What stays down after a pinch points at nothing until every finger has lifted.
}

}  // namespace Engine

namespace Engine {

float TapSlopPixels(const ScreenInfo& screen) {
  // 10 CSS px on a 390 x 844 CSS px phone, by the geometric mean of the sides.
  constexpr float kSlopPerMeanSide = 10.0f / 573.7f;
  return kSlopPerMeanSide * std::sqrt(float(std::max(screen.width, 1)) * float(std::max(screen.height, 1)));
}

}  // namespace Engine
