// The page tells the engine about asset files it fetches after start: which
// ones to wait for (before main runs) and when each has been written into the
// file system.
#include <emscripten.h>

#include "engine/Assets.h"

extern "C" EMSCRIPTEN_KEEPALIVE void ms3d_asset_expected(const char* relativePath) {
  if (relativePath) Engine::Assets::ExpectLater(relativePath);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ms3d_asset_arrived(const char* relativePath) {
  if (relativePath) Engine::Assets::Arrived(relativePath);
}
