#pragma once
// Fingers on a touch screen to the engine's input: the first finger is the
// primary pointer until it lifts; a second finger turns the touch into a
// pinch and two-finger drag (the first finger's press is cancelled, never a
// tap), which lasts until every finger has lifted. Shared by the backends
// that read touches (sdl, web), in the window's pixels, origin bottom-left.
#include <cstdint>
#include <vector>

#include "engine/Backend.h"

namespace Engine {

class TouchGestures {
 public:
  void Down(int64_t finger, glm::vec2 at, FrameEvents& out);
  void Move(int64_t finger, glm::vec2 at, FrameEvents& out);
  // Lifted or cancelled by the system.
  void Up(int64_t finger, glm::vec2 at, FrameEvents& out);

 private:
  struct Finger {
    int64_t id;
    glm::vec2 at;
  };
  Finger* Find(int64_t finger);

  std::vector<Finger> fingers_;  // the first two down
  bool pointing_ = false;        // the first finger is the primary pointer
};

}  // namespace Engine

namespace Engine {

// How far a press may travel and still be a tap: about 10 CSS pixels on a
// phone, scaled with the screen as the interface is.
float TapSlopPixels(const ScreenInfo& screen);

}  // namespace Engine
