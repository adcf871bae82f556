#pragma once
#include <string>

namespace Orvel::MineSweeper {

// Registers the game's components, checks every asset the game will load
// (materials, the main scene with its prefabs and sounds, the nine boards)
// and loads the main scene into the current world. False with a message
// naming the file and the place in it.
bool StartGame(std::string& error);

// The nine board scene names.
const char* const* BoardSceneNames();

}  // namespace Orvel::MineSweeper
