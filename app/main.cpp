// minesweeper3d: command line, choice of backend, the frame loop.
#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "AssetFolder.h"
#include "CommandLine.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/FrameLoop.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/save/SaveStore.h"
#include "game/Automation.h"
#include "game/GameIdentity.h"
#include "game/GameStartup.h"
#ifdef MS3D_WITH_SDL
#include "engine/sdl/SdlBackend.h"
#endif

namespace {

// Lines from stdin, read on a thread of their own so the frame loop never
// blocks on them and a signal is noticed while no command comes.
class StdinLines {
 public:
  StdinLines() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        arrived_.notify_one();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      arrived_.notify_one();
    }).detach();
  }
  // The next line, waiting up to `seconds` for one.
  bool Pop(std::string& line, double seconds = 0.0) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (seconds > 0.0)
      arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !lines_.empty() || closed_; });
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }
  bool Closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ && lines_.empty();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

void WriteAnswers(Orvel::MineSweeper::Automation& automation) {
  for (const std::string& answer : automation.TakeAnswers()) std::cout << answer << '\n';
  std::cout.flush();
}

// Commands from stdin between the frames of a window: one is taken whenever
// the previous one has run, and its answers go out after each frame.
class StdinAutomation final : public Engine::FrameDriver {
 public:
  explicit StdinAutomation(double step) : automation_(step) {}
  void BeforeFrame(Engine::FrameEvents& events) override {
    std::string line;
    if (!automation_.Busy() && input_.Pop(line) && !line.empty()) automation_.Feed(line);
    automation_.BeforeFrame(events);
  }
  void AfterFrame() override {
    automation_.AfterFrame();
    WriteAnswers(automation_);
  }
  bool Busy() const override { return automation_.Busy(); }

 private:
  Orvel::MineSweeper::Automation automation_;
  StdinLines input_;
};

// The title is on screen while the boards are checked.
bool CheckBoardsOrReport() {
  std::string error;
  if (Orvel::MineSweeper::CheckBoardScenes(error)) return true;
  std::fprintf(stderr, "minesweeper3d: cannot start: %s\n", error.c_str());
  return false;
}

// A scene that could not be loaded once the game ran (a board file gone, no
// file descriptors left): the game has saved and quit.
int ReportFailure(const Engine::FrameLoop& loop) {
  if (!loop.Failure().empty()) std::fprintf(stderr, "minesweeper3d: cannot go on: %s\n", loop.Failure().c_str());
  return 1;
}

// Headless with the automation interface: commands drive the frames, and no
// frame runs between them. A closed stdin or a signal leaves as a quit would.
int RunControlled(Engine::HeadlessBackend& backend, double step) {
  Engine::World::Get().SetFixedStep(step);
  Orvel::MineSweeper::Automation automation(step);
  Engine::FrameLoop loop(backend, &automation);
  loop.SetStartCheck(CheckBoardsOrReport);
  if (!loop.CheckStart()) return 1;
  StdinLines input;
  while (loop.Running() && !Engine::FrameLoop::SignalReceived()) {
    std::string line;
    if (!input.Pop(line, 0.05)) {
      if (input.Closed()) break;
      continue;
    }
    if (line.empty()) continue;
    automation.Feed(line);
    loop.StepWhileBusy();
    WriteAnswers(automation);
  }
  loop.Quit();
  WriteAnswers(automation);
  return loop.Failed() ? ReportFailure(loop) : 0;
}

// Frames at the backend's pace (a window), or, headless, at the fixed step;
// `frames` < 0 runs until a quit.
int RunLoop(Engine::Backend& backend, bool control, double step, long long frames, bool fixed) {
  if (fixed) Engine::World::Get().SetFixedStep(step);
  std::unique_ptr<StdinAutomation> automation = control ? std::make_unique<StdinAutomation>(step) : nullptr;
  Engine::FrameLoop loop(backend, automation.get());
  loop.SetStartCheck(CheckBoardsOrReport);
  for (long long n = 0; frames < 0 || n < frames; ++n) {
    if (!loop.Step()) break;
    if (fixed && frames < 0) std::this_thread::sleep_for(std::chrono::duration<double>(step));
  }
  if (loop.Failed()) return ReportFailure(loop);
  loop.Quit();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  Engine::Application::SetIdentity(Orvel::MineSweeper::GameIdentity());
  CommandLine options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "minesweeper3d: %s\n\n%s", error.c_str(), Usage());
    return 2;
  }
  if (options.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("minesweeper3d %s\n", Engine::Application::Version().c_str());
    return 0;
  }
  Engine::Application::SetReducedMotion(options.reduceMotion);
  Engine::FrameLoop::QuitOnSignals();
  // A reader that went away (`minesweeper3d 2>&1 | less` with less quit, an
  // automation client gone) makes writes fail with EPIPE; by default SIGPIPE
  // would end the game in its quit's save. The lines are dropped instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::filesystem::path assets;
  if (!ChooseAssetFolder(options.assetsDir, assets, error)) {
    std::fprintf(stderr, "minesweeper3d: cannot start: %s\n", error.c_str());
    return 1;
  }
  Engine::Assets::SetFolder(assets);
  Engine::Random::Seed(options.seed ? *options.seed : static_cast<unsigned long long>(std::random_device{}()));

  std::unique_ptr<Engine::Backend> backend;
  Engine::HeadlessBackend* headless = nullptr;
  if (options.headless) {
    Engine::ScreenInfo screen;
    screen.width = options.screenWidth;
    screen.height = options.screenHeight;
    screen.safeArea =
        options.safeArea.value_or(Engine::Rect{0, 0, float(options.screenWidth), float(options.screenHeight)});
    auto h = std::make_unique<Engine::HeadlessBackend>(options.step, screen);
    headless = h.get();
    backend = std::move(h);
  } else {
#ifdef MS3D_WITH_SDL
    Engine::SdlOptions sdl;
    sdl.width = options.windowWidth;
    sdl.height = options.windowHeight;
    sdl.fullscreen = options.fullscreen;
    sdl.safeArea = options.safeArea;
    sdl.assetsFolder = Engine::Assets::Folder().string();
    sdl.title = Engine::Application::GetIdentity().name;
    sdl.appId = MS3D_APP_ID;
    sdl.onDisplayLost = [] {
      Engine::World& world = Engine::World::Get();
      if (!world.QuitRequested()) world.SendQuit();
    };
    backend = Engine::CreateSdlBackend(sdl, error);
    if (!backend) {
      std::fprintf(stderr, "minesweeper3d: cannot open a window: %s\n(use --headless to run without one)\n",
                   error.c_str());
      return 1;
    }
#else
    std::fprintf(stderr, "minesweeper3d: built without a window backend; use --headless\n");
    return 1;
#endif
  }

  std::string saveDir = options.saveDir;
#ifdef MS3D_WITH_SDL
  if (saveDir.empty() && !std::getenv("MS3D_SAVE_DIR")) {
    std::string why;
    saveDir = Engine::SdlPreferencePath(Engine::Application::GetIdentity().preferenceFolder, why).string();
    // Never the current folder: a start from another one would show no plays.
    if (!why.empty() && !saveDir.empty())
      Engine::LogWarning(
          fmt::format("Cannot make the save folder {} ({}); the game plays on without saving until "
                      "it can be made",
                      saveDir, why));
    else if (!why.empty())
      Engine::LogWarning(fmt::format("No folder for saves is known ({}); saving in the current folder", why));
  }
#endif
  if (!saveDir.empty()) Engine::SetSaveFolder(saveDir);

  Engine::World& world = Engine::World::Get();
  world.SetBackend(backend.get());
  if (!Orvel::MineSweeper::StartGame(error)) {
    std::fprintf(stderr, "minesweeper3d: cannot start: %s\n", error.c_str());
    world.SetBackend(nullptr);
    return 1;
  }
  int code = 0;
  if (headless && options.control) code = RunControlled(*headless, options.step);
  else code = RunLoop(*backend, options.control, options.step, options.frames, headless != nullptr);
  // Tear the scenes down while the backend (and its sound device) still exists.
  Engine::World::Reset();
  return code;
}
