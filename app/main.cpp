// minesweeper3d: command line, choice of backend, the frame loop.
#include <atomic>
#include <chrono>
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
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/SaveStore.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/Automation.h"
#include "game/GameIdentity.h"
#include "game/GameStartup.h"
#ifdef MS3D_WITH_SDL
#include "engine/sdl/SdlBackend.h"
#endif

namespace {
std::atomic<bool> g_terminate{false};
void OnTerminate(int) { g_terminate = true; }

// Lines from stdin, read on a thread of their own so the frame loop never blocks.
class StdinLines {
 public:
  StdinLines() {
    thread_ = std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
      }
      closed_ = true;
    });
    thread_.detach();
  }
  bool Pop(std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }
  bool Closed() const { return closed_; }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::deque<std::string> lines_;
  std::atomic<bool> closed_{false};
};

void WriteAnswers(Orvel::MineSweeper::Automation& automation) {
  for (const std::string& answer : automation.TakeAnswers()) std::cout << answer << '\n';
  std::cout.flush();
}

// Runs after the first frame: the title is on screen while the boards are checked.
bool CheckBoardsOrReport() {
  std::string error;
  if (Orvel::MineSweeper::CheckBoardScenes(error)) return true;
  std::fprintf(stderr, "minesweeper3d: cannot start: %s\n", error.c_str());
  return false;
}

// Headless with the automation interface: commands drive the frames.
int RunControlled(Engine::HeadlessBackend& backend, double step) {
  Engine::World& world = Engine::World::Get();
  world.SetFixedStep(step);
  if (!CheckBoardsOrReport()) return 1;
  Orvel::MineSweeper::Automation automation(step);
  std::string line;
  while (!automation.QuitRequested() && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    automation.Feed(line);
    while (automation.Busy()) {
      Engine::FrameEvents events;
      backend.PollEvents(events);
      automation.BeforeFrame(events);
      world.Frame(step, events);
      automation.AfterFrame();
    }
    WriteAnswers(automation);
  }
  if (!automation.QuitRequested()) {  // stdin closed: leave as a quit would
    Engine::FrameEvents events;
    events.quit = true;
    world.Frame(step, events);
  }
  return 0;
}

int RunLoop(Engine::Backend& backend, bool control, double step, long long frames, bool fixed) {
  Engine::World& world = Engine::World::Get();
  if (fixed) world.SetFixedStep(step);
  std::unique_ptr<StdinLines> input;
  std::unique_ptr<Orvel::MineSweeper::Automation> automation;
  if (control) {
    input = std::make_unique<StdinLines>();
    automation = std::make_unique<Orvel::MineSweeper::Automation>(step);
  }
  for (long long n = 0; frames < 0 || n < frames; ++n) {
    Engine::FrameEvents events;
    backend.PollEvents(events);
    if (g_terminate) events.quit = true;
    if (automation) {
      std::string line;
      if (!automation->Busy() && input->Pop(line) && !line.empty()) automation->Feed(line);
      automation->BeforeFrame(events);
      // A command's frames run at the display's pace, not at the pace of events.
      if (automation->Busy()) world.RequestNextFrame();
    }
    world.Frame(backend.FrameDelta(), events);
    if (automation) {
      automation->AfterFrame();
      WriteAnswers(*automation);
    }
    if (n == 0 && !CheckBoardsOrReport()) return 1;
    if (world.QuitRequested()) break;
    if (fixed && frames < 0) std::this_thread::sleep_for(std::chrono::duration<double>(step));
  }
  if (!world.QuitRequested()) world.SendQuit();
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
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);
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
  if (saveDir.empty() && !std::getenv("MS3D_SAVE_DIR"))
    saveDir = Engine::SdlPreferencePath(Engine::Application::GetIdentity().preferenceFolder).string();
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
