#pragma once
namespace Engine {
class ComponentRegistry;
}

namespace Orvel::MineSweeper {

// Registers every component of the game under the name scene files use.
void RegisterGameComponents(Engine::ComponentRegistry& registry);

}  // namespace Orvel::MineSweeper
