// Linked into the development binaries only (tests, benchmarks, the soak, the
// fuzz targets, the probes): they read the source tree's assets, set here
// before main(). The game finds its folder at run time (app/AssetFolder.cpp),
// so no shipped binary carries a path of the machine it was built on.
#include "engine/Assets.h"

namespace {
const bool kSourceAssets = (Engine::Assets::SetFolder(MS3D_SOURCE_ASSETS), true);
}
