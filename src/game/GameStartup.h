#pragma once
#include <string>
#include <vector>

namespace Orvel::MineSweeper {

// The scene StartGame loads: the title, the play's interface and the windows.
inline constexpr const char* kFirstScene = "main";

// Registers the game's components, checks and loads the materials and the
// main scene (with its prefabs and sounds) into the current world. False with
// a message naming the file and the place in it.
bool StartGame(std::string& error);

// Builds each of the nine boards once to find a broken one at start-up rather
// than in the middle of a play. The app runs it after the first frame is on
// screen, so the title does not wait for it. A board whose file has yet to
// arrive is left for a later call; each board is checked once.
bool CheckBoardScenes(std::string& error);
// True while a board's file has yet to arrive (the browser fetches them late).
bool BoardScenesPending();

// The nine board scene names.
std::vector<std::string> BoardSceneNames();

}  // namespace Orvel::MineSweeper
