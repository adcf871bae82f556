/*
 * Tells the three real board sizes from NoMapType and gives each value a name, which the fmt
 * formatter prints so that log lines read Hard and not 2.
 */
#pragma once
#include <fmt/format.h>

#include <string_view>

namespace Orvel::MineSweeper {

// Board size; the three sizes also index every per-size list of the status.
enum class MapSize : int { Easy = 0, Normal = 1, Hard = 2, NoMapType = 3 };

constexpr std::string_view ToString(MapSize size) {
  switch (size) {
    case MapSize::Easy: return "Easy";
    case MapSize::Normal: return "Normal";
    case MapSize::Hard: return "Hard";
    case MapSize::NoMapType: return "NoMapType";
  }
  // Reached by a value cast from an integer outside 0 to 3.
  return "NoMapType";
}

constexpr bool IsBoardSize(MapSize size) {
  return size == MapSize::Easy || size == MapSize::Normal || size == MapSize::Hard;
}

}  // namespace Orvel::MineSweeper

template <>
struct fmt::formatter<Orvel::MineSweeper::MapSize> : fmt::formatter<std::string_view> {
  auto format(Orvel::MineSweeper::MapSize s, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(Orvel::MineSweeper::ToString(s), ctx);
  }
};
