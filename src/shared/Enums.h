#pragma once
// The enumerations every game module speaks: the game's state, the board
// size and the board's play state. Their names print as the member name.
#include <fmt/format.h>

#include <string_view>

namespace Orvel::MineSweeper {

enum class GameState : int { Title = 0, Play = 1, Setting = 2, Result = 3, Help = 4, Ranking = 5, Achievement = 6 };

// Board size; the three sizes also index every per-size list of the status.
enum class MapSize : int { Easy = 0, Normal = 1, Hard = 2, NoMapType = 3 };

enum class MapState : int { Playing = 0, Clear = 1, Fail = 2 };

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

constexpr std::string_view ToString(MapSize size) {
  switch (size) {
    case MapSize::Easy: return "Easy";
    case MapSize::Normal: return "Normal";
    case MapSize::Hard: return "Hard";
    case MapSize::NoMapType: return "NoMapType";
  }
  return "NoMapType";
}

constexpr std::string_view ToString(MapState state) {
  switch (state) {
    case MapState::Playing: return "Playing";
    case MapState::Clear: return "Clear";
    case MapState::Fail: return "Fail";
  }
  return "Playing";
}

constexpr bool IsBoardSize(MapSize size) {
  return size == MapSize::Easy || size == MapSize::Normal || size == MapSize::Hard;
}

// Prints any of the enumerations above by its member name.
template <class E>
struct EnumNameFormatter : fmt::formatter<std::string_view> {
  auto format(E value, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(ToString(value), ctx);
  }
};

}  // namespace Orvel::MineSweeper

template <>
struct fmt::formatter<Orvel::MineSweeper::GameState>
    : Orvel::MineSweeper::EnumNameFormatter<Orvel::MineSweeper::GameState> {};
template <>
struct fmt::formatter<Orvel::MineSweeper::MapSize>
    : Orvel::MineSweeper::EnumNameFormatter<Orvel::MineSweeper::MapSize> {};
template <>
struct fmt::formatter<Orvel::MineSweeper::MapState>
    : Orvel::MineSweeper::EnumNameFormatter<Orvel::MineSweeper::MapState> {};
