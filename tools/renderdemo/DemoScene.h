#pragma once
// A hand-built frame of the game: the board with closed, opened and numbered
// tiles, a mine, an explosion, the flag-bearing figure and the interface.
#include "engine/draw/DrawList.h"

namespace RenderDemo {

struct DemoOptions {
  int columns = 7;
  int rows = 11;
  float lightIntensity = 0.75f;
  bool dialog = true;  // the paused window over a blurred copy of the board
};

// Fills `out` for a screen of `width` x `height` pixels at `time` seconds.
void BuildDemoScene(const DemoOptions& options, int width, int height, float time, Engine::DrawList& out);

}  // namespace RenderDemo
