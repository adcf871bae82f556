/*
 * Names the three outcomes of a map and gives their text, with "Playing" for a value outside them.
 */
#pragma once
#include <string_view>

namespace Orvel::MineSweeper {

enum class MapState : int { Playing = 0, Clear = 1, Fail = 2 };

constexpr std::string_view ToString(MapState state) {
  switch (state) {
    case MapState::Playing: return "Playing";
    case MapState::Clear: return "Clear";
    case MapState::Fail: return "Fail";
  }
  return "Playing";
}

}  // namespace Orvel::MineSweeper
