#pragma once
// Number formats of the game's texts.
#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace Orvel::MineSweeper {

// "{0:00}": at least two digits, with any sign in front of them (-1 reads "-01").
inline std::string TwoDigits(long long value) {
  const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
  return fmt::format("{}{:02}", value < 0 ? "-" : "", magnitude);
}

}  // namespace Orvel::MineSweeper
