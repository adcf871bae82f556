#pragma once
// The game is laid out for portrait phones. A wider screen (a landscape
// tablet, a desktop page, a maximised or full-screen window) plays in a
// centred portrait column, which is the game's whole screen: interface
// scale, field of view, safe area and hit tests are the column's, as if it
// were a phone's screen, and the rest of the window shows the backdrop.
#include <glm/glm.hpp>

#include "engine/Backend.h"

namespace Engine {

// The widest column, width over height: an upright tablet's 3:4, the widest
// shape every window of the game is made to fit.
inline constexpr float kWidestPlayAspect = 3.0f / 4.0f;

struct PlayColumn {
  ScreenInfo screen;     // the column as the game's screen, its own origin at its bottom left
  glm::ivec2 origin{0};  // the column's bottom-left corner in the window, pixels
  glm::ivec2 window{0};  // the window's size, pixels
  bool Whole() const { return origin == glm::ivec2(0) && window == glm::ivec2(screen.width, screen.height); }
  glm::vec2 FromWindow(glm::vec2 p) const { return p - glm::vec2(origin); }
  glm::vec2 ToWindow(glm::vec2 p) const { return p + glm::vec2(origin); }
};

// The column of a window: the window itself when it is no wider than
// kWidestPlayAspect, else the centred column of that shape, with the part of
// the window's safe area that lies inside it.
PlayColumn FitPlayColumn(const ScreenInfo& window);

}  // namespace Engine
