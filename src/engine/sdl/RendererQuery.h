#pragma once
// Whether the renderer behind a window draws in software, asked of the window
// system before any GL context exists (GLX_MESA_query_renderer on X11), so
// that the window can be made right the first time instead of probed with a
// context that is then thrown away.
#include <optional>

struct SDL_Window;

namespace Engine {

// Empty where the window system cannot tell without a context.
std::optional<bool> RendererIsSoftware(SDL_Window* window);

}  // namespace Engine
