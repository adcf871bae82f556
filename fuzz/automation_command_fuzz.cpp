// libFuzzer target: any bytes as lines of automation commands. Each line must
// parse or be refused with a message; then it goes to a live game (booted
// once, restarted after a quit), which must answer every line exactly once
// with a JSON object carrying "ok". A crash found in the live part may need
// the inputs run before it: replay the whole corpus in order.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzScratch.h"
#include "engine/FrameLoop.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/save/SaveStore.h"
#include "game/Automation.h"
#include "game/AutomationCommand.h"
#include "game/GameStartup.h"

using fuzz::Scratch;

namespace {

namespace fs = std::filesystem;

constexpr double kStep = 1.0 / 60.0;
// Frames one input may run; steps past it are only parsed, as idle frames would
// eat the fuzzer's time. The game keeps its state between inputs, so a title
// that waits for its fade-in still gets there over a few inputs.
constexpr int kFramesPerInput = 60;
// Inputs between fresh boots, so the game's state cannot drift for ever.
constexpr int kInputsPerBoot = 2000;

class LiveGame {
 public:
  // Runs the line's frames; returns how many.
  int Feed(const std::string& line) {
    if (!automation_ || automation_->QuitRequested() || inputs_ >= kInputsPerBoot) Boot();
    automation_->Feed(line);
    int frames = 0;
    for (; automation_->Busy(); ++frames) {
      if (frames > 1000) {
        std::fprintf(stderr, "automation_command_fuzz: '%s' keeps the game busy\n", line.c_str());
        std::abort();
      }
      loop_->Step();
    }
    const auto answers = automation_->TakeAnswers();
    if (answers.size() != 1) {
      std::fprintf(stderr, "automation_command_fuzz: '%s' got %zu answers\n", line.c_str(), answers.size());
      std::abort();
    }
    const auto answer = nlohmann::json::parse(answers.front(), nullptr, false);
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) {
      std::fprintf(stderr, "automation_command_fuzz: '%s' got '%s'\n", line.c_str(), answers.front().c_str());
      std::abort();
    }
    return frames;
  }
  void NextInput() { ++inputs_; }

 private:
  void Boot() {
    Engine::World::Reset();
    // The world goes before the backend it talks to, also at exit.
    static const bool resetAtExit = (std::atexit([] { Engine::World::Reset(); }), true);
    (void)resetAtExit;
    Engine::CloseSaves();
    Engine::SetSaveFolder(Scratch());
    backend_ = std::make_unique<Engine::HeadlessBackend>(kStep);
    Engine::World::Get().SetBackend(backend_.get());
    Engine::World::Get().SetFixedStep(kStep);
    Engine::Random::Seed(7);
    std::string error;
    if (!Orvel::MineSweeper::StartGame(error)) {
      std::fprintf(stderr, "automation_command_fuzz: the game does not start: %s\n", error.c_str());
      std::abort();
    }
    automation_ = std::make_unique<Orvel::MineSweeper::Automation>(kStep);
    loop_ = std::make_unique<Engine::FrameLoop>(*backend_, automation_.get());
    inputs_ = 0;
  }

  std::unique_ptr<Engine::HeadlessBackend> backend_;
  std::unique_ptr<Orvel::MineSweeper::Automation> automation_;
  std::unique_ptr<Engine::FrameLoop> loop_;
  int inputs_ = 0;
};

LiveGame& Game() {
  static LiveGame game;
  return game;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Engine::SetLogQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  Game().NextInput();
  int frames = 0;
  for (std::string line; std::getline(lines, line);) {
    Orvel::MineSweeper::AutomationCommand command;
    std::string error;
    if (!Orvel::MineSweeper::ParseAutomationCommand(line, command, error)) {
      if (error.empty()) std::abort();  // a refusal always says why
    } else if (command.kind == Orvel::MineSweeper::AutomationCommand::Kind::Step &&
               frames + command.seconds / kStep > kFramesPerInput) {
      continue;
    }
    frames += Game().Feed(line);
  }
  return 0;
}
