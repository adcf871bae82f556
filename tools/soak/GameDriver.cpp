/*
 * Runs the game without a window, in fixed time steps, so that a program can play it. Boot builds
 * the backend, the automation and the frame loop and starts the game; it has to come before calls
 * that run frames or queue input. Commands go as JSON to the automation and pointer input goes to
 * the backend's queue, and both take effect as Frame steps the loop. AfterFrame passes each
 * finished frame on to the automation, which is what lets Run's wait come to an end.
 */
#include "GameDriver.h"

#include "board/MapManager.h"
#include "board/Tile.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "engine/save/SaveStore.h"
#include "game/GameManager.h"
#include "game/GameStartup.h"

namespace Soak {
namespace {

// Searches the "UI" root of each scene and keeps the first match; a scene whose UI lacks the path
// does not end the search. The early return leaves just the lambda, so later scenes are still
// visited but skipped.
Engine::GameObject* UiObject(const std::string& path) {
  Engine::GameObject* found = nullptr;
  Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
    if (found) return;
    if (Engine::GameObject* ui = scene.FindRoot("UI")) found = ui->FindChild(path);
  });
  return found;
}

}  // namespace

GameDriver::~GameDriver() { Shutdown(); }

bool GameDriver::Boot(std::uint64_t randomSeed, Engine::ScreenInfo screen, std::string& error) {
  // Makes a second Boot start afresh instead of stacking on a running game.
  Shutdown();
  Engine::SetSaveFolder(saveFolder_);
  backend_ = std::make_unique<Engine::HeadlessBackend>(kStep, screen);
  // Save folder, backend, step and seed are all in place before StartGame, so start-up code
  // already sees them.
  Engine::World::Get().SetBackend(backend_.get());
  Engine::World::Get().SetFixedStep(kStep);
  Engine::Random::Seed(randomSeed);
  automation_ = std::make_unique<Orvel::MineSweeper::Automation>(kStep);
  loop_ = std::make_unique<Engine::FrameLoop>(*backend_, this);
  // On failure the objects made above stay alive until the next Shutdown, which the destructor or
  // another Boot calls.
  return Orvel::MineSweeper::StartGame(error);
}

void GameDriver::Shutdown() {
  // The backend doubles as the mark of a booted driver, so repeated calls do nothing.
  if (!backend_) return;
  // The scenes go first: their sounds still talk to the backend's device.
  Engine::World::Reset();
  Engine::CloseSaves();
  // The loop was built on a reference to the backend, so it is released first and the backend
  // last.
  loop_.reset();
  automation_.reset();
  backend_.reset();
}

void GameDriver::Frame() { loop_->Step(); }

void GameDriver::AfterFrame() {
  // The automation and the counter are updated before the callback, which therefore sees the
  // finished state of this frame.
  automation_->AfterFrame();
  ++frames_;
  if (afterFrame_) afterFrame_();
}

// Steps frames until the automation is idle, then judges by the last answer. No answer, or one
// without an "ok" field, counts as failure.
bool GameDriver::Run(const nlohmann::json& command) {
  automation_->Feed(command.dump());
  while (automation_->Busy()) Frame();
  const std::vector<std::string> answers = automation_->TakeAnswers();
  return !answers.empty() && nlohmann::json::parse(answers.back()).value("ok", false);
}

void GameDriver::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

// Queues the event without running a frame; the caller has to step the loop for the game to see
// it.
void GameDriver::Down(glm::vec2 p) { backend_->QueuePointer(Engine::PointerAction::Down, p); }
void GameDriver::Up(glm::vec2 p) { backend_->QueuePointer(Engine::PointerAction::Up, p); }

void GameDriver::SecondaryClick(glm::vec2 p) {
  backend_->QueuePointer(Engine::PointerAction::Down, p, Engine::PointerButton::Secondary);
  backend_->QueuePointer(Engine::PointerAction::Up, p, Engine::PointerButton::Secondary);
}

// Both events are queued before the next frame runs, so the press is never held across a Frame
// call made here.
void GameDriver::Tap(glm::vec2 p) {
  Down(p);
  Up(p);
}

// A missing object and a hidden one both give false.
bool GameDriver::IsShown(const std::string& path) const {
  Engine::GameObject* object = UiObject(path);
  return object && object->ActiveInHierarchy();
}

// Paths are relative to the UI root, as in IsShown; the prefix is added for the automation, so
// "A/B" is sent as "UI/A/B".
bool GameDriver::Click(const std::string& path) { return Run({{"cmd", "click"}, {"object", "UI/" + path}}); }

// The callback runs once the pause command is done and before the idle frames. With frames = 5,
// four idle frames follow, besides those the two commands use themselves.
void GameDriver::Pause(int frames, const std::function<void()>& whilePaused) {
  Run({{"cmd", "pause"}});
  if (whilePaused) whilePaused();
  Frames(frames - 1);
  Run({{"cmd", "resume"}});
}

void GameDriver::Quit() { Run({{"cmd", "quit"}}); }

glm::vec2 GameDriver::ScreenPointOf(const Orvel::MineSweeper::Tile& tile) const {
  Engine::Camera* camera = Engine::Camera::Main();
  auto* collider = tile.GetGameObject().GetComponent<Engine::BoxCollider>();
  // Without a main camera or a collider there is no point to give; (-1, -1) lies off the screen,
  // and callers should check for it before tapping.
  if (!camera || !collider) return {-1.0f, -1.0f};
  const glm::vec3 p = camera->WorldToScreenPoint(collider->WorldTopCenter());
  return {p.x, p.y};
}

glm::vec2 GameDriver::ScreenSize() const {
  const Engine::ScreenInfo screen = backend_->Screen();
  return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

Orvel::MineSweeper::GameManager* GameDriver::Game() const { return Orvel::MineSweeper::GameManager::Instance(); }

Orvel::MineSweeper::MapManager* GameDriver::Map() const { return Orvel::MineSweeper::MapManager::Instance(); }

}  // namespace Soak
