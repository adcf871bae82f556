#pragma once
// Test access to the X connection of an SDL window; kept apart because
// Xlib's macros (None, Bool) clash with GoogleTest's names.
struct SDL_Window;

namespace Engine {

// Waits until X has answered every request so far; false off X11.
bool SyncWithX(SDL_Window* window);
// Sends a request X refuses (BadPixmap) and waits for its answer; false off X11.
bool RefuseAnXRequest(SDL_Window* window);

}  // namespace Engine
