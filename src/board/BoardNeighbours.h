#pragma once
// The fixed order in which every walk of the board visits a cell's neighbours.
#include <array>
#include <utility>

namespace Orvel::MineSweeper {

inline constexpr std::array<std::pair<int, int>, 8> kNeighbourOffsets{
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};

}  // namespace Orvel::MineSweeper
