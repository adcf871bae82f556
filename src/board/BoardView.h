#pragma once
// The board camera's magnification: pinch, two-finger drag, the mouse wheel
// and a right or middle drag zoom and move the picture of the board, bounded so that
// what shows always lies inside the framing at rest (the board never leaves
// the screen), and back at rest for each new board.
#include <glm/glm.hpp>

#include "engine/Backend.h"

namespace Engine {
class Camera;
}

namespace Orvel::MineSweeper {

class BoardView {
 public:
  // Enough for a Hard tile to be 48 CSS px and more on a 390-wide phone (30 x 25 at rest).
  static constexpr float MaxZoom = 2.5f;

  // Zoom and pan of `gesture` on a screen of `screen` pixels, kept in bounds.
  void Apply(const Engine::ViewGesture& gesture, glm::vec2 screen);
  void Reset() { *this = BoardView{}; }
  float Zoom() const { return zoom_; }
  glm::vec2 Pan() const { return pan_; }
  // Puts the view on `camera`.
  void ApplyTo(Engine::Camera& camera) const;

 private:
  float zoom_ = 1.0f;
  glm::vec2 pan_{0.0f};  // viewport halves
};

}  // namespace Orvel::MineSweeper
