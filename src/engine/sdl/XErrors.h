#pragma once
// A request the X server refuses (a bad size, a window already gone) ends the
// process under Xlib's own error handler, with nothing saved. This handler
// only counts the errors; the backend reads them between frames, logs them
// and recovers.
#include <string>

namespace Engine {

struct XErrorReport {
  int count = 0;
  std::string first;  // the first one, as text
};

// Installs the handler for the process; does nothing where the window system
// is not X11. Call after SDL's video system has started.
void WatchForXErrors();

// The errors since the last call, and forgets them.
XErrorReport TakeXErrors();

}  // namespace Engine
