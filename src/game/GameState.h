/*
 * Defines the game's states and their text form, used directly through ToString or inside fmt
 * calls.
 */
#pragma once
#include <fmt/format.h>

#include <string_view>

namespace Orvel::MineSweeper {

enum class GameState : int { Title = 0, Play = 1, Setting = 2, Result = 3, Help = 4, Ranking = 5, Achievement = 6 };

// A number outside 0 to 6 cast to the type matches no case and gives "Unknown".
constexpr std::string_view ToString(GameState state) {
  switch (state) {
    case GameState::Title: return "Title";
    case GameState::Play: return "Play";
    case GameState::Setting: return "Setting";
    case GameState::Result: return "Result";
    case GameState::Help: return "Help";
    case GameState::Ranking: return "Ranking";
    case GameState::Achievement: return "Achievement";
  }
  return "Unknown";
}

}  // namespace Orvel::MineSweeper

// Inheriting the string_view formatter keeps its format options, so "{:>8}" pads Play with four
// spaces.
template <>
struct fmt::formatter<Orvel::MineSweeper::GameState> : fmt::formatter<std::string_view> {
  auto format(Orvel::MineSweeper::GameState s, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(Orvel::MineSweeper::ToString(s), ctx);
  }
};
