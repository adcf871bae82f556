/*
 * Turns numbers and times into display text with integer arithmetic wherever rounding matters. The
 * time functions share one path: seconds become milliseconds, RoundMilliseconds makes them whole,
 * and ClockText splits them into fields.
 */
#include "ui/Format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Orvel::MineSweeper {

std::string TwoDigits(long long value) {
  // Subtracting in unsigned arithmetic also works for the lowest long long, whose negation would
  // overflow.
  const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
  return fmt::format("{}{:02}", value < 0 ? "-" : "", magnitude);
}

std::string TwoDecimals(float value) {
  if (!std::isfinite(value)) return fmt::format("{:.2f}", value);
  // d.dddddde±XX: the value is `mantissa` x 10^(exponent - 6), so its hundredths
  // are `mantissa` x 10^(exponent - 4).
  const std::string digits = fmt::format("{:.6e}", std::fabs(value));
  // 3.125 prints as 3.125000e+00, so `mantissa` is 3125000 and `shift` is -4; (3125000 + 5000) /
  // 10000 gives 313, read as 3.13.
  long long mantissa = digits[0] - '0';
  for (size_t i = 2; i < 8; ++i) mantissa = mantissa * 10 + (digits[i] - '0');
  const int shift = std::atoi(digits.c_str() + 9) - 4;
  if (shift > 10) return fmt::format("{:.2f}", value);  // no rounding left to do
  long long hundredths = 0;
  if (shift >= 0) {
    hundredths = mantissa;
    for (int i = 0; i < shift; ++i) hundredths *= 10;
  } else if (shift >= -7) {
    long long divisor = 1;
    for (int i = 0; i < -shift; ++i) divisor *= 10;
    hundredths = (mantissa + divisor / 2) / divisor;
  }
  // A value that rounds to zero loses its sign: -0.001 reads 0.00.
  const char* sign = value < 0.0f && hundredths != 0 ? "-" : "";
  return fmt::format("{}{}.{:02}", sign, hundredths / 100, hundredths % 100);
}

long long RoundMilliseconds(double milliseconds) {
  // Far beyond any play time, still inside long long.
  constexpr double limit = 9.0e18;
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (std::isnan(milliseconds)) return 0;
  const double rounded = milliseconds + (milliseconds < 0.0 ? -0.5 : 0.5);
  return static_cast<long long>(std::clamp(rounded, -limit, limit));
}

std::string ClockText(long long milliseconds) {
  const long long minutes = milliseconds / 60000 % 60;
  const long long seconds = milliseconds / 1000 % 60;
  // Cut off, not rounded: 3661239 ms reads 01:01:23, with the full hour dropped.
  const long long hundredths = milliseconds % 1000 / 10;
  return fmt::format("{}:{}:{}", TwoDigits(minutes), TwoDigits(seconds), TwoDigits(hundredths));
}

std::string TimeText(float seconds) { return ClockText(RoundMilliseconds(static_cast<double>(seconds) * 1000.0)); }

std::string BestTimeText(float bestPlayTime) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(bestPlayTime >= 0.0f && bestPlayTime <= 999998.0f)) return "No Record";
  const float milliseconds = bestPlayTime * 1000.0f;
  return ClockText(RoundMilliseconds(static_cast<double>(milliseconds)));
}

std::string HoursMinutesSecondsText(long long milliseconds) {
  return fmt::format("{}h{}m{}s", milliseconds / 3600000 % 24, milliseconds / 60000 % 60, milliseconds / 1000 % 60);
}

}  // namespace Orvel::MineSweeper
