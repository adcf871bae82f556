// soak: plays many whole games of the real game in-process and checks its
// bookkeeping after each. Prints the seed first; `--seed N --games N` replays
// a run (and so a failure) exactly; `--jobs N` plays N seeds side by side.
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GameDriver.h"
#include "PlayWatch.h"
#include "SoakPlayer.h"
#include "engine/Logger.h"

namespace {

constexpr const char* kUsage =
    "Usage: soak [--seed N] [--games N] [--jobs N]\n"
    "  --seed N    seed of every choice (default: a random one, printed)\n"
    "  --games N   finished plays to reach, over all jobs (default 300)\n"
    "  --jobs N    player processes side by side, each with its own seed and\n"
    "              save folder: job k plays with seed N + k (default 1)\n";

struct Options {
  std::uint64_t seed = 0;
  // Tells a seed given on the command line from the default, since 0 is a valid seed.
  bool seeded = false;
  int games = 300;
  int jobs = 1;
};

// The number must fill the whole text, so "300x" fails, as does a value out of range for T. For
// the unsigned seed a minus sign fails as well.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// False with an empty error means help was asked for; false with a text means a bad command line.
// The caller picks the output stream and exit code from that.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Tested before the check for a value, because help is the one option that takes none.
    if (arg == "--help" || arg == "-h") {
      error.clear();
      return false;
    }
    if (i + 1 >= argc) {
      error = fmt::format("unknown option or missing value: {}", arg);
      return false;
    }
    const std::string_view value = argv[++i];
    // The conditions already store the parsed number, so the branches for games and jobs have
    // nothing left to do. A value out of range, such as 0 games or 257 jobs, falls through to the
    // error.
    if (arg == "--seed" && ParseNumber(value, options.seed)) {
      options.seeded = true;
    } else if (arg == "--games" && ParseNumber(value, options.games) && options.games > 0) {
    } else if (arg == "--jobs" && ParseNumber(value, options.jobs) && options.jobs > 0 && options.jobs <= 256) {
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
  // mkdtemp replaces the X's in place, hence the writable string. The saves go one level below the
  // created folder, so a fresh install can delete them without removing the scratch folder itself.
  // On failure the path stays empty, which PlayJob checks.
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ms3d-soak-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = std::filesystem::path(pattern) / "saves";
  }
  // Removes the parent, which is the folder mkdtemp made, with the saves in it. The error code
  // overload keeps a failed removal from throwing out of the destructor.
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_.parent_path(), ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What one player process reports to the parent.
struct JobResult {
  // The struct travels through a pipe as raw bytes, so its members must stay plain values: a
  // pointer or a string would mean nothing in the parent.
  int games = 0, wins = 0, losses = 0;
  long long frames = 0;
  Soak::SoakCounts counts;
  // False until proven, so a job that never starts or never reports counts as failed.
  bool passed = false;
};

// The declaration order matters: the folder outlives the driver that saves into it, and the driver
// outlives the watch and player that refer to it.
JobResult PlayJob(std::uint64_t seed, int games) {
  JobResult result;
  ScratchFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "soak: cannot make a scratch folder\n");
    return result;
  }
  Soak::GameDriver driver(folder.Path());
  Soak::PlayWatch watch(driver);
  driver.SetAfterFrame([&watch] { watch.AfterFrame(); });
  Soak::SoakPlayer player(driver, watch, seed);
  result.passed = player.Run(games);
  // Takes the world down while the watch is still alive, since the watch's scene subscription
  // points to it. The frame count stays readable afterwards.
  driver.Shutdown();
  result.games = watch.Games();
  result.wins = watch.Wins();
  result.losses = watch.Losses();
  result.frames = driver.FrameCount();
  result.counts = player.Counts();
  // The failing game is the one after the finished plays: with 41 finished, the message names game
  // 42. The seed is this job's own, so the printed replay needs no --jobs.
  if (!result.passed)
    std::fprintf(stderr, "soak: FAILED in game %d of seed %llu: %s\nsoak: replay with: soak --seed %llu --games %d\n",
                 result.games + 1, static_cast<unsigned long long>(seed), watch.Failure().c_str(),
                 static_cast<unsigned long long>(seed), result.games + 1);
  return result;
}

// Runs the jobs in child processes; each sends its JobResult back through a pipe.
std::vector<JobResult> PlayJobs(const Options& options) {
  // Filled with failed results up front, so jobs left out by an early break below still fail the
  // run.
  std::vector<JobResult> results(static_cast<size_t>(options.jobs));
  std::vector<std::pair<pid_t, int>> children;
  for (int k = 0; k < options.jobs; ++k) {
    // The remainder goes to the first jobs, one game each: 300 games over 7 jobs give six jobs 43
    // and the last one 42.
    const int games = options.games / options.jobs + (k < options.games % options.jobs ? 1 : 0);
    int channel[2];
    if (pipe(channel) != 0) break;
    // Empties the output buffers before the fork; otherwise the child would inherit pending text
    // and print it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const JobResult result = PlayJob(options.seed + static_cast<std::uint64_t>(k), games);
      const bool sent = write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
      // exit, not _exit: the leak checker of a sanitizer build runs at exit.
      std::exit(sent && result.passed ? 0 : 1);
    }
    // With the parent's write end closed, the read below gets end of file if the child dies
    // without reporting, instead of waiting forever. Children forked later do not inherit it
    // either.
    close(channel[1]);
    if (child < 0) {
      close(channel[0]);
      break;
    }
    children.emplace_back(child, channel[0]);
  }
  // Collects in starting order while the children run side by side; a slow first job delays just
  // the collecting. Each pipe is read before its child is waited for.
  for (size_t k = 0; k < children.size(); ++k) {
    auto [child, channel] = children[k];
    JobResult result;
    if (read(channel, &result, sizeof result) == static_cast<ssize_t>(sizeof result)) results[k] = result;
    close(channel);
    int status = 0;
    waitpid(child, &status, 0);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Catches a child that reported success but then ended badly. One that reported failed checks
    // has already printed its own message.
    if (!clean && results[k].passed) {
      std::fprintf(stderr, "soak: the player of seed %llu %s\n", static_cast<unsigned long long>(options.seed + k),
                   WIFEXITED(status) ? "passed its checks but exited with an error (a sanitizer report?)" : "died");
      results[k].passed = false;
    }
  }
  return results;
}

}  // namespace

// Returns 0 when the checks held or help was asked for, 1 when a check or job failed, and 2 for a
// bad command line.
int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "soak: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  if (!options.seeded) options.seed = std::random_device{}();
  // Gives each job at least one game: 3 games with 8 jobs run as 3 jobs. Done before the line
  // below is printed, so that line shows the values in use.
  options.jobs = std::min(options.jobs, options.games);
  std::printf("soak: seed %llu, %d games, %d jobs (replay: soak --seed %llu --games %d --jobs %d)\n",
              static_cast<unsigned long long>(options.seed), options.games, options.jobs,
              static_cast<unsigned long long>(options.seed), options.games, options.jobs);
  // Puts the seed out at once, so it is known even if the run dies later.
  std::fflush(stdout);
  Engine::SetLogQuiet(true);

  const auto start = std::chrono::steady_clock::now();
  const std::vector<JobResult> results =
      options.jobs == 1 ? std::vector<JobResult>{PlayJob(options.seed, options.games)} : PlayJobs(options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  JobResult total;
  // Starts true because the loop combines it with each job's result; one failed job turns it
  // false.
  total.passed = true;
  for (const JobResult& r : results) {
    total.games += r.games;
    total.wins += r.wins;
    total.losses += r.losses;
    total.frames += r.frames;
    total.counts.abandoned += r.counts.abandoned;
    total.counts.restarts += r.counts.restarts;
    total.counts.freshInstalls += r.counts.freshInstalls;
    total.counts.settingsVisits += r.counts.settingsVisits;
    total.counts.reviewPopups += r.counts.reviewPopups;
    total.counts.changedAfterQuitSave += r.counts.changedAfterQuitSave;
    total.passed = total.passed && r.passed;
  }
  std::printf(
      "soak: %d games (%d won, %d lost), %d left unfinished, %d restarts (%d fresh installs), "
      "%d settings visits, %d review popups, %lld frames\n",
      total.games, total.wins, total.losses, total.counts.abandoned, total.counts.restarts, total.counts.freshInstalls,
      total.counts.settingsVisits, total.counts.reviewPopups, total.frames);
  // The jobs count these changes without failing on them, so the verdict falls here, over the sum
  // of all jobs.
  if (total.counts.changedAfterQuitSave > 0) {
    std::printf("soak: FAIL: %d times the status changed in a quit's frame after the quit had saved it\n",
                total.counts.changedAfterQuitSave);
    total.passed = false;
  }
  std::printf("soak: %.1f s, %.1f games/s, %.0f frames/s\n", seconds, total.games / seconds,
              static_cast<double>(total.frames) / seconds);
  if (!total.passed) return 1;
  std::printf("soak: every check held\n");
  return 0;
}
