/*
 * Turns a play in progress into a flat list of integers and back. Encode writes whatever the play
 * holds without checking it, so the validation sits in Decode, which tests the format, the header,
 * the tile count and then each tile, and stops at the first entry it cannot accept. A refusal
 * returns nothing and leaves its reason in the caller's string, which a successful decode does not
 * touch. Both directions share the constants below, so a change to the entries has to reach both.
 */
#include "status/KeptPlay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvel::MineSweeper {
namespace {

// Has to equal the number of entries Encode writes before the tiles, because Decode takes
// everything after them as tiles.
constexpr std::size_t kHeader = 6;
constexpr std::int32_t kMine = 1, kOpened = 2, kFlagged = 4, kTurnShift = 3;
// With every bit set this is 1 + 2 + 4 + 24 = 31; a larger code has bits no tile uses.
constexpr std::int32_t kLargestCell = kMine | kOpened | kFlagged | (3 << kTurnShift);
// Larger than any board scene, small enough that columns x rows cannot overflow.
constexpr std::int32_t kLargestSide = 1000;

std::int32_t Milliseconds(float seconds) {
  if (!(seconds > 0.0f)) return 0;  // NaN too
  const double ms = std::round(double{seconds} * 1000.0);
  // The clamp comes before the cast, since casting a double outside the integer's range is
  // undefined; infinity ends at the maximum too.
  return static_cast<std::int32_t>(std::min<double>(ms, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<std::int32_t> KeptPlay::Encode() const {
  std::vector<std::int32_t> out{
      Format, static_cast<std::int32_t>(size), layout, Milliseconds(playTime), board.columns, board.rows};
  out.reserve(kHeader + board.cells.size());
  // A flagged mine with one quarter turn becomes 1 + 4 + 8 = 13. Masking the turn with 3 keeps it
  // inside its two bits.
  for (const BoardSnapshot::Cell& cell : board.cells)
    out.push_back((cell.mine ? kMine : 0) | (cell.opened ? kOpened : 0) | (cell.flagged ? kFlagged : 0) |
                  ((cell.openedTurn & 3) << kTurnShift));
  return out;
}

std::optional<KeptPlay> KeptPlay::Decode(std::span<const std::int32_t> stored, std::string& problem) {
  const auto refuse = [&problem](std::string why) -> std::optional<KeptPlay> {
    problem = std::move(why);
    return std::nullopt;
  };
  if (stored.empty()) return refuse("holds no play");
  // Tested before the length, so a short list of another format is reported by its format.
  if (stored[0] != Format) return refuse(fmt::format("is of format {}, not {}", stored[0], Format));
  if (stored.size() < kHeader) return refuse(fmt::format("has {} entries, fewer than its header", stored.size()));
  KeptPlay play;
  play.size = static_cast<MapSize>(stored[1]);
  if (!IsBoardSize(play.size)) return refuse(fmt::format("has the size {}, not 0, 1 or 2", stored[1]));
  play.layout = stored[2];
  if (play.layout < 1 || play.layout > 3) return refuse(fmt::format("has the layout {}, not 1 to 3", stored[2]));
  if (stored[3] < 0) return refuse(fmt::format("has a negative time, {} ms", stored[3]));
  play.playTime = static_cast<float>(stored[3] / 1000.0);
  play.board.columns = stored[4];
  play.board.rows = stored[5];
  if (play.board.columns < 1 || play.board.rows < 1 || play.board.columns > kLargestSide ||
      play.board.rows > kLargestSide)
    return refuse(fmt::format("has a board of {} x {}", play.board.columns, play.board.rows));
  const std::size_t cells = static_cast<std::size_t>(play.board.columns) * static_cast<std::size_t>(play.board.rows);
  // The header check above keeps this subtraction from wrapping. Matching the count before
  // reserving also bounds the allocation by the list actually given.
  if (stored.size() - kHeader != cells)
    return refuse(fmt::format("has {} tiles for a board of {} x {}", stored.size() - kHeader, play.board.columns,
                              play.board.rows));
  play.board.cells.reserve(cells);
  for (std::size_t i = kHeader; i < stored.size(); ++i) {
    const std::int32_t code = stored[i];
    if (code < 0 || code > kLargestCell) return refuse(fmt::format("has the tile code {}", code));
    BoardSnapshot::Cell cell{(code & kMine) != 0, (code & kOpened) != 0, (code & kFlagged) != 0,
                             static_cast<std::uint8_t>(code >> kTurnShift)};
    // An opened mine ends the play, and an opened tile carries no flag.
    if (cell.opened && (cell.mine || cell.flagged))
      return refuse(fmt::format("has tile {} opened with a {}", i - kHeader, cell.mine ? "mine" : "flag"));
    play.board.cells.push_back(cell);
  }
  return play;
}

}  // namespace Orvel::MineSweeper
