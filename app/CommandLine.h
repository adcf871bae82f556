#pragma once
// The command line of minesweeper3d.
#include <optional>
#include <string>
#include <string_view>

#include "engine/Backend.h"

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool control = false;  // --control stdio
  bool fullscreen = false;
  bool reduceMotion = false;  // the player asks for less motion
  std::optional<unsigned long long> seed;
  std::string saveDir;
  std::string assetsDir;
  int windowWidth = 540, windowHeight = 960;
  int screenWidth = 1080, screenHeight = 1920;  // headless screen
  std::optional<Engine::Rect> safeArea;
  double step = 1.0 / 60.0;
  long long frames = -1;  // headless: stop after this many frames
};

// False with a message for an unknown flag or a bad value.
bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
const char* Usage();

// Reads a safe area "x,y,w,h": pixels, origin bottom-left, spaces allowed
// around each number; x and y not negative, w and h above zero, none above
// 65536. Empty for anything else.
std::optional<Engine::Rect> ParseSafeArea(std::string_view text);
