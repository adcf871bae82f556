// window_probe: the game in a real window (run it under Xvfb), driven to an
// 11 x 17 board whose biggest empty region is then tapped open. Prints one
// JSON line: the CPU time per frame while the cascade runs (all of it, and the
// main thread's outside drawing), the wall time of drawing, the draw calls of
// a frame of the full board, and the peak resident memory of the play, then
// (with a second argument) the peak after that many more plays.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/MapManager.h"
#include "board/Tile.h"
#include "engine/Assets.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Logger.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/save/SaveStore.h"
#include "engine/sdl/SdlBackend.h"
#include "game/GameManager.h"
#include "game/GameStartup.h"

namespace {
namespace fs = std::filesystem;
using Orvel::MineSweeper::GameManager;
using Orvel::MineSweeper::GameState;
using Orvel::MineSweeper::MapManager;
using Orvel::MineSweeper::Tile;

// Sums the CPU time of the whole process, every thread included, so a frame drawn on several
// rasteriser threads can cost more CPU time than wall time.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts the calling thread alone. A difference between two readings means something only when
// both are taken on the same thread, as TimedBackend::Render and main's cascade loop do.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window backend with the main thread's CPU time inside Render counted,
// so the game's own share of a frame can be told from the drawing.
class TimedBackend final : public Engine::Backend {
 public:
  // Keeps a reference and owns nothing, so the inner backend must outlive every call made through
  // this wrapper. main therefore resets the World before it destroys the backend.
  explicit TimedBackend(Engine::SdlBackend& inner) : inner_(inner) {}
  void PollEvents(Engine::FrameEvents& events) override { inner_.PollEvents(events); }
  double FrameDelta() override { return inner_.FrameDelta(); }
  Engine::ScreenInfo Screen() const override { return inner_.Screen(); }
  void Render(const Engine::DrawList& drawList) override {
    const double start = ThreadCpuSeconds();
    inner_.Render(drawList);
    // Replaced at each Render rather than summed: the cascade loop reads it right after a frame to
    // subtract that frame's drawing.
    renderCpu_ = ThreadCpuSeconds() - start;
  }
  bool WantsDrawList() const override { return inner_.WantsDrawList(); }
  bool NeedsRedraw() const override { return inner_.NeedsRedraw(); }
  void MayWait(double seconds) override { inner_.MayWait(seconds); }
  void ScenesChanged() override { inner_.ScenesChanged(); }
  Engine::AudioDevice& Audio() override { return inner_.Audio(); }
  double LastRenderCpu() const { return renderCpu_; }

 protected:
  bool ReadAssetFile(const std::string& path, std::string& contents) override {
    return inner_.ReadAsset(path, contents);
  }
  bool OpenWebAddress(const std::string& url) override { return inner_.OpenURL(url); }

 private:
  Engine::SdlBackend& inner_;
  double renderCpu_ = 0.0;
};

// VmHWM is the kernel's high-water mark, so it does not fall when memory is freed, and a reading
// after more plays shows only growth beyond the first. substr(6) drops the label "VmHWM:"; stol
// then skips the blanks and stops before the unit. Gives -1 when no such line is found.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// With MS3D_PROBE_SMAPS set, the process's memory map (/proc/self/smaps)
// at that moment is copied to "$MS3D_PROBE_SMAPS.<moment>", for finding out
// what is resident.
void KeepMemoryMap(const char* moment) {
  const char* prefix = std::getenv("MS3D_PROBE_SMAPS");
  // An empty value counts as unset. Otherwise a prefix of "map" and the moment "cascade" write the
  // file "map.cascade".
  if (!prefix || !*prefix) return;
  std::ifstream in("/proc/self/smaps");
  std::ofstream(std::string(prefix) + "." + moment) << in.rdbuf();
}

// Takes a copy because sorting would put the caller's frames out of order. {4, 1, 3, 2} sorts to
// 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5; an empty list gives 0. A single slow frame hardly moves
// the result, as it would a mean.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Steps the game's frame loop by hand and slips made-up pointer input into it. Queue only stores
// an event; it reaches the game through BeforeFrame in the next Frame, so input without a
// following Frame does nothing.
class Probe final : public Engine::FrameDriver {
 public:
  explicit Probe(Engine::Backend& backend) : loop_(backend, this) {}

  void BeforeFrame(Engine::FrameEvents& events) override {
    // Everything queued goes into this one frame in the order queued, then the queue is emptied so
    // that no event arrives twice.
    for (const auto& e : pending_) events.pointer.push_back(e);
    pending_.clear();
    idle_ += events.idleSeconds;
  }
  void AfterFrame() override {}
  bool Busy() const override { return false; }

  void Frame() { loop_.Step(); }
  // Seconds the frames so far waited for input.
  double Idle() const { return idle_; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Tests before each frame, so a condition that already holds costs no frame. Running out of
  // frames is not reported: callers have to check the state they waited for.
  void FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) Frame();
  }
  void Queue(Engine::PointerAction action, glm::vec2 p) {
    pending_.push_back({action, Engine::PointerButton::Primary, p});
  }

  // Returns false without running a frame when the widget is missing or inactive, which lets
  // FramesUntil use it to retry until a window is up. A successful click runs two frames of its
  // own, with press and release in separate ones.
  bool Click(const std::string& path) {
    Engine::GameObject* object = nullptr;
    Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
      // The first scene that has the path under its "UI" root wins; a scene whose "UI" lacks it
      // leaves object null and the search goes on.
      if (Engine::GameObject* ui = scene.FindRoot("UI"); ui && !object) object = ui->FindChild(path);
    });
    auto* rect = object && object->ActiveInHierarchy() ? object->GetComponent<Engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const Engine::Rect r = rect->ScreenRect();
    const glm::vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    Queue(Engine::PointerAction::Down, centre);
    Frame();
    Queue(Engine::PointerAction::Up, centre);
    Frame();
    return true;
  }

  // Reports Title while there is no GameManager, so waiting conditions can ask from the first
  // frame on.
  static GameState State() { return GameManager::Instance() ? GameManager::Instance()->State() : GameState::Title; }

 private:
  // Declared first, so it is built before pending_ and idle_ although it is handed `this`: the
  // driver hooks must not run until the constructor is done.
  Engine::FrameLoop loop_;
  std::vector<Engine::PointerEvent> pending_;
  double idle_ = 0.0;
};

// The empty tile whose flood opens the most tiles.
const Tile* BiggestEmptyRegion(const MapManager& map) {
  const int rows = map.Rows(), columns = map.Columns();
  // Tiles lie row by row: with 11 columns, row 2, column 3 is index 2 * 11 + 3 = 25. The bounds
  // test must come before the index, or column -1 would land on the last tile of the row above.
  auto at = [&](int r, int c) -> const Tile* {
    if (r < 0 || c < 0 || r >= rows || c >= columns) return nullptr;
    return map.Tiles()[static_cast<size_t>(r * columns + c)];
  };
  // Shared by all starts, so an empty region is flooded once and its other empty tiles are skipped
  // as starts.
  std::vector<int> seen(map.Tiles().size(), 0);
  const Tile* best = nullptr;
  int bestSize = 0;
  for (const Tile* start : map.Tiles()) {
    if (!start->IsSafeTile() || seen[static_cast<size_t>(start->Row() * columns + start->Column())]) continue;
    int size = 0;
    std::vector<const Tile*> work{start};
    seen[static_cast<size_t>(start->Row() * columns + start->Column())] = 1;
    while (!work.empty()) {
      const Tile* t = work.back();
      work.pop_back();
      ++size;
      // A tile that is not empty counts towards the size but does not spread, so the flood stops
      // at the region's rim.
      if (!t->IsSafeTile()) continue;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const Tile* n = at(t->Row() + dr, t->Column() + dc);
          if (!n || n->IsMine()) continue;
          int& mark = seen[static_cast<size_t>(n->Row() * columns + n->Column())];
          if (mark) continue;
          // Marked when pushed, not when popped; otherwise several neighbours could push the same
          // tile and it would be counted more than once. The mark also skips the centre tile,
          // which the 3 x 3 loop visits too.
          mark = 1;
          work.push_back(n);
        }
    }
    // Strictly greater, so the first of equal regions wins. With no empty tile at all best stays
    // null, which callers must check.
    if (size > bestSize) bestSize = size, best = start;
  }
  return best;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "window_probe: %s\n", what.c_str());
  return 1;
}

}  // namespace

// Frames a second and the longest gap between frames while a play's clock
// runs on a display of `hz`, with no flag on the board (nothing else moves).
int Cadence(Probe& probe, int hz) {
  probe.FramesUntil([] { return Probe::State() == GameState::Play && MapManager::Instance(); }, 600);
  // Lets a second's worth of frames at 60 Hz pass before the clock starts, keeping the start of
  // the play out of the figures.
  probe.Frames(60);
  if (Probe::State() != GameState::Play) return Fail("no play reached");
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  const double idleBefore = probe.Idle();
  double longest = 0.0;
  int frames = 0;
  // Bounded by time, not by frames, since the number of frames is the result: 180 frames in 3
  // seconds print as 60.0.
  while (Clock::now() - start < std::chrono::seconds(3)) {
    probe.Frame();
    const auto now = Clock::now();
    // A gap runs from the end of one frame to the end of the next, so time spent waiting inside a
    // frame counts.
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(last - start).count();
  // Idle() adds up from the probe's creation, hence the subtraction of the value from before the
  // loop.
  std::printf("{\"refreshHz\": %d, \"framesPerSecond\": %.1f, \"longestGapMs\": %.1f, \"waitedMs\": %.1f}\n", hz,
              frames / seconds, longest * 1e3, (probe.Idle() - idleBefore) * 1e3);
  return 0;
}

int main(int argc, char** argv) {
  // window_probe [seed [more plays]] | window_probe --cadence HZ
  const bool cadence = argc > 2 && std::string(argv[1]) == "--cadence";
  const int cadenceHz = cadence ? std::stoi(argv[2]) : 0;
  const unsigned long long seed = argc > 1 && !cadence ? std::stoull(argv[1]) : 1;
  const int morePlays = argc > 2 && !cadence ? std::stoi(argv[2]) : 0;
  Engine::SetLogQuiet(true);
  std::string pattern = (fs::temp_directory_path() / "ms3d-probe-XXXXXX").string();
  // mkdtemp writes the real name over the six X's in place, so pattern must be a writable string
  // and is the folder's path only after this call.
  if (!mkdtemp(pattern.data())) return Fail("no scratch folder");
  const fs::path saves = pattern;
  // Set before StartGame, so the run works on its own empty save folder.
  Engine::SetSaveFolder(saves);

  Engine::SdlOptions options;
  options.width = 540;
  options.height = 960;
  options.assetsFolder = Engine::Assets::Folder().string();
  options.refreshHz = cadenceHz;
  std::string error;
  auto backend = Engine::SdlBackend::Create(options, error);
  if (!backend) return Fail("no window: " + error);
  TimedBackend timed(*backend);
  Engine::World::Get().SetBackend(&timed);
  // Seeded before the game starts, so that random choices made during startup also follow the
  // seed.
  Engine::Random::Seed(seed);
  if (!Orvel::MineSweeper::StartGame(error)) return Fail("the game does not start: " + error);

  Probe probe(timed);
  // Title, first guide, then the settings window switches to the hard board.
  probe.FramesUntil([&] { return probe.Click("Title/TouchScreen"); }, 600);
  probe.FramesUntil([] { return Probe::State() == GameState::Help; }, 60);
  // The results of these clicks are not looked at: a missed one shows later, when Cadence finds no
  // play or the check for 17 rows fails.
  probe.Click("Help/CloseButton");
  if (cadence) {
    const int code = Cadence(probe, cadenceHz);
    // The World goes first because it still points at the backend through timed; saves are closed
    // before their folder is deleted.
    Engine::World::Reset();
    backend.reset();
    Engine::CloseSaves();
    std::error_code ec;
    fs::remove_all(saves, ec);
    return code;
  }
  probe.Click("Play/Setup");
  probe.Click("Setting/TileSelect/Hard");
  probe.Click("Setting/ButtonClose");
  // Seventeen rows are the sign that the hard board has replaced the one the game began with.
  probe.FramesUntil([] { return MapManager::Instance() && MapManager::Instance()->Rows() == 17; }, 600);
  probe.Frames(30);
  MapManager* map = MapManager::Instance();
  if (!map || map->Rows() != 17 || Probe::State() != GameState::Play) return Fail("no hard board reached");

  std::vector<double> idleDrawCalls;
  // Sampled before the tap, while the board is still full.
  for (int i = 0; i < 10; ++i) {
    probe.Frame();
    idleDrawCalls.push_back(backend->LastDrawCalls());
  }

  const Tile* start = BiggestEmptyRegion(*map);
  if (!start) return Fail("the board has no empty tile");
  Engine::Camera* camera = Engine::Camera::Main();
  auto* collider = start->GetGameObject().GetComponent<Engine::BoxCollider>();
  const glm::vec3 p = camera->WorldToScreenPoint(collider->WorldTopCenter());
  // Unlike Click, no frame runs between press and release: both arrive in the first measured
  // frame, so the cascade's start is not missed.
  probe.Queue(Engine::PointerAction::Down, {p.x, p.y});
  probe.Queue(Engine::PointerAction::Up, {p.x, p.y});

  // Frame by frame while the cascade opens tiles (and a few frames past it).
  std::vector<double> cpu, wall, render, game, drawCalls;
  // still counts frames in a row without a newly opened tile; -1 matches no count, so the first
  // frame never adds to it. Counts of 4, 9, 20 and then 20 five more times end the loop after 8
  // frames with still at 5.
  int still = 0, last = -1;
  for (int frame = 0; frame < 600 && still < 5; ++frame) {
    const double c0 = CpuSeconds();
    const double t0 = ThreadCpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    probe.Frame();
    cpu.push_back(CpuSeconds() - c0);
    // The main thread's frame less its share of Render: 9 ms in all with 7 ms in Render leaves 2
    // ms for the game.
    game.push_back(ThreadCpuSeconds() - t0 - timed.LastRenderCpu());
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
    render.push_back(backend->LastRenderSeconds());
    drawCalls.push_back(backend->LastDrawCalls());
    const int opened = map->NoDistroyedTiles();
    still = opened == last ? still + 1 : 0;
    last = opened;
  }
  // Cuts the quiet frames off the end, 8 - 5 = 3 in the example above, so they do not pull the
  // medians down. The lists grow together and must be cut to the same length.
  const size_t cascadeFrames = cpu.size() - static_cast<size_t>(still);
  cpu.resize(cascadeFrames);
  wall.resize(cascadeFrames);
  render.resize(cascadeFrames);
  game.resize(cascadeFrames);
  drawCalls.resize(cascadeFrames);

  // Read before any replay, since map belongs to this play's board and is not used once another
  // has replaced it.
  const int opened = map->NoDistroyedTiles();
  // Taken before the memory map is copied, which keeps the copying out of this figure.
  const long peak = PeakResidentKiB();
  KeepMemoryMap("cascade");

  // More plays of the same board size, each opened where it cascades most:
  // memory that grows from play to play shows in the peak after them.
  for (int play = 0; play < morePlays; ++play) {
    // Kept only to be compared: the wait below ends when a different board is in place, and the
    // old one is not read through this pointer.
    const MapManager* before = MapManager::Instance();
    GameManager::Instance()->Replay();
    probe.FramesUntil([&] { return MapManager::Instance() && MapManager::Instance() != before; }, 600);
    probe.Frames(30);
    const Tile* empty = MapManager::Instance() ? BiggestEmptyRegion(*MapManager::Instance()) : nullptr;
    if (!empty) return Fail("a later play has no board or no empty tile");
    const glm::vec3 q = Engine::Camera::Main()->WorldToScreenPoint(
        empty->GetGameObject().GetComponent<Engine::BoxCollider>()->WorldTopCenter());
    probe.Queue(Engine::PointerAction::Down, {q.x, q.y});
    probe.Queue(Engine::PointerAction::Up, {q.x, q.y});
    // A fixed stretch for the cascade to run in; nothing is timed here, as these plays serve the
    // memory peak alone.
    probe.Frames(120);
  }

  KeepMemoryMap("plays");
  std::printf(
      "{\"cascadeFrames\": %zu, \"openedTiles\": %d, \"cpuPerFrameMs\": %.3f, \"wallPerFrameMs\": %.3f, "
      "\"renderPerFrameMs\": %.3f, \"gamePerFrameMs\": %.4f, \"drawCallsIdle\": %.0f, \"drawCallsCascade\": %.0f, "
      "\"peakResidentKiB\": %ld, \"morePlays\": %d, \"peakAfterPlaysKiB\": %ld}\n",
      cascadeFrames, opened, Median(cpu) * 1e3, Median(wall) * 1e3, Median(render) * 1e3, Median(game) * 1e3,
      Median(idleDrawCalls), Median(drawCalls), peak, morePlays, PeakResidentKiB());
  Engine::World::Reset();
  backend.reset();
  Engine::CloseSaves();
  std::error_code ec;
  // With an error code remove_all reports failure instead of throwing, so a folder that cannot be
  // deleted does not spoil a finished measurement.
  fs::remove_all(saves, ec);
  return 0;
}
