#pragma once
// Number and time formats of the game's texts.
#include <string>

namespace Orvel::MineSweeper {

// "{0:00}": at least two digits, with any sign in front of them (-1 reads "-01").
std::string TwoDigits(long long value);

// "0.00": two decimals of the number as a single-precision value reads (seven
// significant digits), halves rounded away from zero (3.125 reads "3.13").
std::string TwoDecimals(float value);

// Whole milliseconds, halves rounded away from zero; NaN reads 0 and values no
// play reaches are held inside the integer's range.
long long RoundMilliseconds(double milliseconds);

// "{0:00}:{1:00}:{2:00}": minutes within the hour, seconds and hundredths.
std::string ClockText(long long milliseconds);

// A time in seconds as ClockText, after rounding to whole milliseconds.
std::string TimeText(float seconds);

// A best time as ClockText, its milliseconds taken in single precision, or
// "No Record" when there is none (below 0, above 999998 s, or not a number).
std::string BestTimeText(float bestPlayTime);

// "{0}h{1}m{2}s": hours within the day, minutes and seconds, without leading zeros.
std::string HoursMinutesSecondsText(long long milliseconds);

}  // namespace Orvel::MineSweeper
