#pragma once
// Turns the loaded scenes into a DrawList: cameras, mesh renderers, the light
// and the canvases' widgets.
#include "engine/draw/DrawList.h"

namespace Engine {

class World;

// Ambient light for a directional light intensity: dim levels stay readable,
// bright ones lift the shadows too.
float AmbientFor(float intensity);

void BuildDrawList(World& world, DrawList& out);

}  // namespace Engine
