// soak: plays many whole games of the real game in-process and checks its
// bookkeeping after each. Prints the seed first; `--seed N --games N` replays
// a run (and so a failure) exactly.
#include <fmt/format.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "GameDriver.h"
#include "PlayWatch.h"
#include "SoakPlayer.h"
#include "platform/Logger.h"

namespace {

constexpr const char* kUsage =
    "Usage: soak [--seed N] [--games N]\n"
    "  --seed N    seed of every choice (default: a random one, printed)\n"
    "  --games N   finished plays to reach (default 300)\n";

struct Options {
  std::uint64_t seed = 0;
  bool seeded = false;
  int games = 300;
};

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      error.clear();
      return false;
    }
    if (i + 1 >= argc) {
      error = fmt::format("unknown option or missing value: {}", arg);
      return false;
    }
    const std::string_view value = argv[++i];
    if (arg == "--seed" && ParseNumber(value, options.seed)) {
      options.seeded = true;
    } else if (arg == "--games" && ParseNumber(value, options.games) && options.games > 0) {
    } else {
      error = fmt::format("bad option: {} {}", arg, value);
      return false;
    }
  }
  return true;
}

// A scratch save folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ms3d-soak-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = std::filesystem::path(pattern) / "saves";
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_.parent_path(), ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "soak: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  if (!options.seeded) options.seed = std::random_device{}();
  std::printf("soak: seed %llu, %d games (replay: soak --seed %llu --games %d)\n",
              static_cast<unsigned long long>(options.seed), options.games,
              static_cast<unsigned long long>(options.seed), options.games);
  std::fflush(stdout);

  ScratchFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "soak: cannot make a scratch folder\n");
    return 1;
  }
  Engine::SetLogQuiet(true);

  const auto start = std::chrono::steady_clock::now();
  Soak::GameDriver driver(folder.Path());
  Soak::PlayWatch watch(driver);
  driver.SetAfterFrame([&watch] { watch.AfterFrame(); });
  Soak::SoakPlayer player(driver, watch, options.seed);
  const bool passed = player.Run(options.games);
  driver.Shutdown();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const Soak::SoakCounts& counts = player.Counts();
  std::printf(
      "soak: %d games (%d won, %d lost), %d left unfinished, %d restarts (%d fresh installs), "
      "%d settings visits, %d review popups, %lld frames\n",
      watch.Games(), watch.Wins(), watch.Losses(), counts.abandoned, counts.restarts, counts.freshInstalls,
      counts.settingsVisits, counts.reviewPopups, driver.FrameCount());
  std::printf("soak: %.1f s, %.1f games/s, %.0f frames/s\n", seconds, watch.Games() / seconds,
              static_cast<double>(driver.FrameCount()) / seconds);
  if (!passed) {
    std::fprintf(stderr, "soak: FAILED in game %d: %s\nsoak: replay with: soak --seed %llu --games %d\n",
                 watch.Games() + 1, watch.Failure().c_str(), static_cast<unsigned long long>(options.seed),
                 watch.Games() + 1);
    return 1;
  }
  std::printf("soak: every check held\n");
  return 0;
}
