#pragma once
// The play in progress as the save store keeps it, so that a killed app or a
// closed tab comes back to the same board: its size and layout, the clock,
// and every tile's mine, opened and flagged state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/BoardSnapshot.h"
#include "shared/Enums.h"

namespace Orvel::MineSweeper {

struct KeptPlay {
  // The stored form, as a list of 32-bit integers:
  //   [format, size, layout, milliseconds played, columns, rows, one entry per tile...]
  // A tile's entry: bit 0 mine, bit 1 opened, bit 2 flagged, bits 3-4 the
  // broken tile's quarter turns. An empty list is no kept play.
  static constexpr std::int32_t Format = 1;

  MapSize size = MapSize::Easy;
  int layout = 1;  // the board scene's number, 1 to 3
  float playTime = 0.0f;
  BoardSnapshot board;

  std::vector<std::int32_t> Encode() const;
  // Nothing for a list this build cannot take as a play to go on with; `problem` says why.
  static std::optional<KeptPlay> Decode(std::span<const std::int32_t> stored, std::string& problem);

  friend bool operator==(const KeptPlay&, const KeptPlay&) = default;
};

}  // namespace Orvel::MineSweeper
