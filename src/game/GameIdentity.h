#pragma once
// Who the game is (name, version, store page, data folder), as the build
// describes it; the entry points hand it to the engine first thing.
#include "engine/Application.h"

namespace Orvel::MineSweeper {

Engine::Application::Identity GameIdentity();

}  // namespace Orvel::MineSweeper
