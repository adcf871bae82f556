#pragma once
// The automation protocol's commands: one JSON object per line.
//   {"cmd":"step","seconds":S}
//   {"cmd":"pointer","action":"down"|"up"|"move","x":X,"y":Y}
//   {"cmd":"click","object":NAME}
//   {"cmd":"view","x":X,"y":Y,"zoom":Z,"panX":DX,"panY":DY}  (a pinch or wheel; zoom and pan optional)
//   {"cmd":"pause"} {"cmd":"resume"} {"cmd":"quit"} {"cmd":"state"}
#include <string>

#include "engine/Backend.h"

namespace Orvel::MineSweeper {

struct AutomationCommand {
  enum class Kind { Step, Pointer, Key, Click, View, Pause, Resume, Quit, State };
  enum class Action { Down, Up, Move };
  Kind kind = Kind::State;
  double seconds = 0.0;
  Action action = Action::Move;
  float x = 0.0f, y = 0.0f;
  float zoom = 1.0f, panX = 0.0f, panY = 0.0f;
  std::string object;
  Engine::KeyPress key;
};

// Parses one line; false with a message for anything that is not exactly a known command.
bool ParseAutomationCommand(const std::string& line, AutomationCommand& out, std::string& error);

}  // namespace Orvel::MineSweeper
