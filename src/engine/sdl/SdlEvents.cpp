/*
 * Turns SDL events into the frame's input. Translate picks a handler by event type, and the
 * handlers append to the caller's FrameEvents or raise its flags, clearing nothing, so several
 * events in one frame add up. Positions come out in drawable pixels with the origin at the bottom
 * left. Mouse and touch take separate paths, each dropping the events SDL makes up from the other,
 * so one press is reported once. Between calls only the paused state, the fingers in touches_ and
 * the window id carry over.
 */
#include "engine/sdl/SdlEvents.h"

#include <cmath>

namespace Engine {
namespace {

// Scales window units to drawable pixels and flips y. With a 540x960 window on a 1080x1920
// drawable, (100, 200) becomes (200, 1920 - 400) = (200, 1520). A window size of zero counts as 1,
// which avoids dividing by it.
glm::vec2 FromWindow(int x, int y, const WindowScale& s) {
  float sx = float(s.drawableWidth) / float(s.windowWidth > 0 ? s.windowWidth : 1);
  float sy = float(s.drawableHeight) / float(s.windowHeight > 0 ? s.windowHeight : 1);
  return {float(x) * sx, float(s.drawableHeight) - float(y) * sy};
}

// SDL gives finger positions as fractions of the window from its top left, so the window size is
// not needed: y 0.25 on a 1920 high drawable becomes 1440.
glm::vec2 FromNormalised(float x, float y, const WindowScale& s) {
  return {x * float(s.drawableWidth), (1.0f - y) * float(s.drawableHeight)};
}

// One notch of the wheel zooms by this much.
constexpr float kZoomPerNotch = 1.15f;

}  // namespace

// Leaving the foreground can arrive as two events (will and did enter background, or minimized and
// hidden); the flag lets just the first raise pause.
void SdlEventTranslator::Pause(FrameEvents& out) {
  if (paused_) return;
  paused_ = true;
  out.pause = true;
}

void SdlEventTranslator::Resume(FrameEvents& out) {
  if (!paused_) return;
  paused_ = false;
  out.resume = true;
}

void SdlEventTranslator::Mouse(const SDL_Event& event, const WindowScale& scale, FrameEvents& out) {
  PointerEvent pointer;
  if (event.type == SDL_MOUSEMOTION) {
    // SDL repeats every touch as a mouse event; the finger already reported it.
    if (event.motion.which == SDL_TOUCH_MOUSEID) return;
    pointer.action = PointerAction::Move;
    // A right or middle drag moves the view, as two fingers do.
    if ((event.motion.state & (SDL_BUTTON_MMASK | SDL_BUTTON_RMASK)) && !(event.motion.state & SDL_BUTTON_LMASK)) {
      const glm::vec2 at = FromWindow(event.motion.x, event.motion.y, scale);
      // Both ends are converted, so the difference is scaled and flipped too: 10 units down at
      // scale 2 gives a y of -20.
      const glm::vec2 before =
          FromWindow(event.motion.x - event.motion.xrel, event.motion.y - event.motion.yrel, scale);
      out.gestures.push_back({at, 1.0f, at - before});
    }
    // Left wins when both buttons are held, and a move with no button down counts as Primary.
    bool rightOnly = (event.motion.state & SDL_BUTTON_RMASK) && !(event.motion.state & SDL_BUTTON_LMASK);
    pointer.button = rightOnly ? PointerButton::Secondary : PointerButton::Primary;
    pointer.position = FromWindow(event.motion.x, event.motion.y, scale);
  } else {
    if (event.button.which == SDL_TOUCH_MOUSEID) return;
    if (event.button.button == SDL_BUTTON_LEFT) pointer.button = PointerButton::Primary;
    else if (event.button.button == SDL_BUTTON_RIGHT) pointer.button = PointerButton::Secondary;
    else return;
    pointer.action = event.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up;
    pointer.position = FromWindow(event.button.x, event.button.y, scale);
  }
  out.pointer.push_back(pointer);
}

void SdlEventTranslator::Finger(const SDL_Event& event, const WindowScale& scale, FrameEvents& out) {
  const SDL_TouchFingerEvent& f = event.tfinger;
  // Touches SDL makes up from the mouse are already reported as the mouse.
  if (f.touchId == SDL_MOUSE_TOUCHID) return;
  const glm::vec2 at = FromNormalised(f.x, f.y, scale);
  if (event.type == SDL_FINGERDOWN) touches_.Down(f.fingerId, at, out);
  else if (event.type == SDL_FINGERUP) touches_.Up(f.fingerId, at, out);
  else touches_.Move(f.fingerId, at, out);
}

void SdlEventTranslator::Wheel(const SDL_Event& event, const WindowScale& scale, FrameEvents& out) {
  if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0) return;
  // A flipped wheel reports its values reversed; negating them restores the sign.
  const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
  const glm::vec2 at = FromWindow(event.wheel.mouseX, event.wheel.mouseY, scale);
  // Powers make opposite notches cancel: two up give 1.3225, two down its inverse.
  out.gestures.push_back({at, std::pow(kZoomPerNotch, float(notches)), glm::vec2(0.0f)});
}

void SdlEventTranslator::KeyDown(const SDL_Event& event, FrameEvents& out) {
  const SDL_Keysym& sym = event.key.keysym;
  // Shift is let through and passed on with the key. Repeats from a held key are not filtered.
  if (sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return;
  Key key;
  switch (sym.sym) {
    case SDLK_UP: key = Key::Up; break;
    case SDLK_DOWN: key = Key::Down; break;
    case SDLK_LEFT: key = Key::Left; break;
    case SDLK_RIGHT: key = Key::Right; break;
    case SDLK_SPACE: key = Key::Space; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = Key::Enter; break;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: key = Key::Escape; break;  // a phone's back button
    case SDLK_TAB: key = Key::Tab; break;
    case SDLK_f: key = Key::F; break;
    default: return;
  }
  out.keys.push_back({key, (sym.mod & KMOD_SHIFT) != 0});
}

void SdlEventTranslator::Translate(const SDL_Event& event, const WindowScale& scale, FrameEvents& out) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: out.quit = true; break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: Pause(out); break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND: Resume(out); break;
    case SDL_WINDOWEVENT:
      // With an id of 0, window events from any window count.
      if (windowId_ != 0 && event.window.windowID != windowId_) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.quit = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: Pause(out); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: Resume(out); break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: Mouse(event, scale, out); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: Finger(event, scale, out); break;
    case SDL_MOUSEWHEEL: Wheel(event, scale, out); break;
    case SDL_KEYDOWN: KeyDown(event, out); break;
    default: break;
  }
}

}  // namespace Engine
