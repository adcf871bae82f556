#pragma once
namespace Engine {
class ComponentRegistry;
}

namespace Orvel::MineSweeper {

// Registers the windows' components and the scene effects under the names
// scene files use, and the flag figure's idle behaviour with the animators.
void RegisterWindowComponents(Engine::ComponentRegistry& registry);

}  // namespace Orvel::MineSweeper
