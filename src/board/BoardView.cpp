#include "board/BoardView.h"

#include <algorithm>
#include <cmath>

#include "engine/draw/Render.h"

namespace Orvel::MineSweeper {

void BoardView::Apply(const Engine::ViewGesture& gesture, glm::vec2 screen) {
  if (screen.x <= 0.0f || screen.y <= 0.0f) return;
  // A viewport point p shows the resting picture's point (p - pan) / zoom;
  // the one under the focus stays there while the zoom changes.
  const glm::vec2 focus = gesture.focus / screen * 2.0f - 1.0f;
  const float zoom = std::clamp(zoom_ * (std::isfinite(gesture.zoom) ? gesture.zoom : 1.0f), 1.0f, MaxZoom);
  glm::vec2 pan = focus - (focus - pan_) * (zoom / zoom_);
  pan += gesture.pan / screen * 2.0f;
  // What shows stays inside the resting picture: |pan| <= zoom - 1 each way.
  const float reach = zoom - 1.0f;
  zoom_ = zoom;
  pan_ = glm::clamp(pan, glm::vec2(-reach), glm::vec2(reach));
}

void BoardView::ApplyTo(Engine::Camera& camera) const { camera.SetZoom(zoom_, pan_); }

}  // namespace Orvel::MineSweeper
