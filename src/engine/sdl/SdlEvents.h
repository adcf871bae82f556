#pragma once
// Turns SDL events into the engine's FrameEvents: mouse and the first touch
// finger as pointers in drawable pixels (origin bottom-left, y up), two
// fingers, the wheel and a right or middle drag as view gestures, app and window
// lifecycle as pause/resume reported once per transition, and quit.
#include <SDL.h>

#include <optional>

#include "engine/Backend.h"
#include "engine/TouchGestures.h"

namespace Engine {

struct WindowScale {
  int windowWidth = 1, windowHeight = 1;      // SDL window coordinates (points)
  int drawableWidth = 1, drawableHeight = 1;  // pixels
};

class SdlEventTranslator {
 public:
  void Translate(const SDL_Event& event, const WindowScale& scale, FrameEvents& out);
  // Window events of other windows (say, one closed while starting) are ignored; 0 takes all.
  void SetWindowId(Uint32 id) { windowId_ = id; }
  bool Paused() const { return paused_; }

 private:
  void Pause(FrameEvents& out);
  void Resume(FrameEvents& out);
  void Mouse(const SDL_Event& event, const WindowScale& scale, FrameEvents& out);
  void Finger(const SDL_Event& event, const WindowScale& scale, FrameEvents& out);
  void Wheel(const SDL_Event& event, const WindowScale& scale, FrameEvents& out);
  void KeyDown(const SDL_Event& event, FrameEvents& out);

  TouchGestures touches_;
  Uint32 windowId_ = 0;
  bool paused_ = false;
};

}  // namespace Engine
