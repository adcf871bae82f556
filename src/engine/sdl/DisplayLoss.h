#pragma once
// When the connection to the window system breaks (the X server ends, a
// remote display drops), Xlib ends the process from inside its next call.
// This gives the application one last call first, so it can leave as a quit
// would and keep what it has not saved yet.
#include <functional>

namespace Engine {

// Installs `onLost` for the process; does nothing where the window system is
// not X11. Call after the window exists.
void WatchForLostDisplay(std::function<void()> onLost);

}  // namespace Engine
