#pragma once
// Makes the board's components known to scene files by name.
#include "engine/Registry.h"

namespace Orvel::MineSweeper {

// Registers "Tile" and "MapManager".
void RegisterBoardComponents(Engine::ComponentRegistry& registry);

}  // namespace Orvel::MineSweeper
