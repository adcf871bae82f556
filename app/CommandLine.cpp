/*
 * Turns the program's arguments into a CommandLine, checking each value as it is read.
 * ParseCommandLine walks argv once, left to right, passing sizes to ParseSize and safe areas to
 * ParseSafeArea. Numbers go through std::from_chars, which reports where it stopped, so trailing
 * characters are refused. The first bad argument ends the walk with a message in `error`, and
 * `out` keeps what earlier options stored. A repeated option overwrites its earlier value.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {
// Larger than any screen the game runs on, small enough for any arithmetic on it.
constexpr float kLargestPixel = 65536.0f;
// A headless step shorter than this makes frame counts overflow for a few seconds of play.
constexpr double kShortestStep = 1e-4;

// Both sides must lie within 64 to 16384. The numbers are written straight into w and h, so either
// may have changed even when this returns false.
bool ParseSize(std::string_view text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto a = std::from_chars(text.data(), text.data() + x, w);
  auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  // Each number must end exactly where its part ends: "540x960x2" stops at the second x and fails,
  // and "540x" fails because its second part is empty.
  return a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() && b.ptr == text.data() + text.size() &&
         w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

}  // namespace

std::optional<Engine::Rect> ParseSafeArea(std::string_view text) {
  float v[4];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  auto skipSpaces = [&] {
    while (at < end && *at == ' ') ++at;
  };
  for (int i = 0; i < 4; ++i) {
    skipSpaces();
    auto [next, ec] = std::from_chars(at, end, v[i]);
    // The error test comes first because a failed parse leaves v[i] unset. from_chars also accepts
    // "inf" and "nan", and a NaN would slip through every later comparison, hence isfinite.
    if (ec != std::errc() || !std::isfinite(v[i]) || std::abs(v[i]) > kLargestPixel) return std::nullopt;
    at = next;
    skipSpaces();
    if (i < 3) {
      if (at == end || *at != ',') return std::nullopt;
      ++at;
    }
  }
  // A comma is consumed only after the first three numbers, so "0,0,100,200," still has its last
  // comma here and is refused.
  if (at != end) return std::nullopt;
  if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
  return Engine::Rect{v[0], v[1], v[2], v[3]};
}

const char* Usage() {
  // The defaults quoted here are copies of the initial values in CommandLine.h; change both
  // together.
  return "Usage: minesweeper3d [options]\n"
         "  --help                 show this help and exit\n"
         "  --version              print the version and exit\n"
         "  --seed N               seed the random source (boards, sounds)\n"
         "  --save-dir DIR         keep save.db in DIR (default: the per-user data folder)\n"
         "  --window WxH           window size in pixels (default 540x960)\n"
         "  --fullscreen           fill the screen\n"
         "  --reduce-motion        keep the title still and the camera steady\n"
         "  --safe-area x,y,w,h    simulate a phone's safe area (pixels, origin bottom-left)\n"
         "  --headless             run without a window (fixed time step, silent)\n"
         "  --screen WxH           headless screen size (default 1080x1920)\n"
         "  --step S               headless time step in seconds (default 1/60)\n"
         "  --frames N             headless: stop after N frames\n"
         "  --control stdio        read automation commands from stdin (docs/automation.md)\n"
         "  --assets DIR           read assets from DIR\n";
}

bool ParseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Advances i past the value, so the loop won't read it as an option. Whatever comes next is
    // taken, even if it starts with dashes: "--save-dir --headless" names a folder.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--fullscreen") {
      out.fullscreen = true;
    } else if (arg == "--reduce-motion") {
      out.reduceMotion = true;
    } else if (arg == "--control") {
      if (!value(v)) return false;
      if (v != "stdio") {
        error = "--control supports only 'stdio'";
        return false;
      }
      out.control = true;
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      unsigned long long seed = 0;
      // An unsigned target makes from_chars reject a minus sign, and a number too large for 64
      // bits gives an error instead of wrapping.
      auto res = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (res.ec != std::errc() || res.ptr != v.data() + v.size()) {
        error = "--seed needs a non-negative integer";
        return false;
      }
      out.seed = seed;
    } else if (arg == "--save-dir") {
      if (!value(v)) return false;
      out.saveDir = v;
    } else if (arg == "--assets") {
      if (!value(v)) return false;
      out.assetsDir = v;
    } else if (arg == "--window") {
      if (!value(v)) return false;
      if (!ParseSize(v, out.windowWidth, out.windowHeight)) {
        error = "--window needs WxH, for example 540x960";
        return false;
      }
    } else if (arg == "--screen") {
      if (!value(v)) return false;
      if (!ParseSize(v, out.screenWidth, out.screenHeight)) {
        error = "--screen needs WxH, for example 1080x1920";
        return false;
      }
    } else if (arg == "--safe-area") {
      if (!value(v)) return false;
      out.safeArea = ParseSafeArea(v);
      if (!out.safeArea) {
        error = "--safe-area needs x,y,w,h in pixels: numbers up to 65536, x and y not negative, w and h above zero";
        return false;
      }
    } else if (arg == "--step") {
      if (!value(v)) return false;
      double step = 0;
      auto res = std::from_chars(v.data(), v.data() + v.size(), step);
      // Written as !(step >= ...) so that a NaN, for which every comparison is false, is refused
      // too. Both limits themselves are accepted.
      if (res.ec != std::errc() || res.ptr != v.data() + v.size() || !(step >= kShortestStep) || step > 1.0) {
        error = "--step needs seconds between 0.0001 and 1";
        return false;
      }
      out.step = step;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      long long n = 0;
      auto res = std::from_chars(v.data(), v.data() + v.size(), n);
      // A negative count must not get through, since frames below zero means no limit. Zero is
      // valid: RunLoop then quits without stepping a frame.
      if (res.ec != std::errc() || res.ptr != v.data() + v.size() || n < 0) {
        error = "--frames needs a non-negative integer";
        return false;
      }
      out.frames = n;
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  return true;
}
