/*
 * Cuts a window that is too wide down to a centred column and moves the safe area into the
 * column's coordinates.
 */
#include "engine/PlayColumn.h"

#include <algorithm>
#include <cmath>

namespace Engine {

PlayColumn FitPlayColumn(const ScreenInfo& window) {
  PlayColumn column;
  column.screen = window;
  column.window = {window.width, window.height};
  // A 1920x1080 window gives 1080 * 0.75 = 810 wide, starting at x = 555. The minimum of 1 keeps a
  // zero height from giving an empty column.
  const int widest = std::max(1, int(std::floor(float(window.height) * kWidestPlayAspect)));
  if (window.width <= widest) return column;
  const int x = (window.width - widest) / 2;
  column.origin = {x, 0};
  column.screen.width = widest;
  // The safe area keeps only what lies inside the column, in its pixels.
  const Rect& safe = window.safeArea;
  const float left = std::max(safe.x, float(x)), right = std::min(safe.x + safe.width, float(x + widest));
  if (right > left) column.screen.safeArea = {left - float(x), safe.y, right - left, safe.height};
  else column.screen.safeArea = {0, safe.y, float(widest), safe.height};
  return column;
}

}  // namespace Engine
