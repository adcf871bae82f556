// minesweeper3d in a browser page. Frames run through the frame loop on the
// page's animation frames; with ?automation they run at the fixed step only
// when window.minesweeper3d.control(line) asks, as --headless --control stdio does.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/web/WebBackend.h"
#include "game/Automation.h"
#include "game/GameIdentity.h"
#include "game/GameStartup.h"

namespace {

constexpr double kAutomationStep = 1.0 / 60.0;
// Between looks at whether the GPU process has compiled the programs.
constexpr double kStartPollMs = 2.0;

struct WebApp {
  std::unique_ptr<Engine::WebBackend> backend;
  std::unique_ptr<Orvel::MineSweeper::Automation> automation;
  std::unique_ptr<Engine::FrameLoop> loop;
  bool boardsChecked = false;
  std::string answer;  // the last control answer, alive until the next call
};
WebApp g_app;

// clang-format off
EM_JS(bool, ms3d_url_has, (const char* name), {
  return new URLSearchParams(location.search).has(UTF8ToString(name));
});

// The parameter as a decimal number of up to 15 digits, or -1.
EM_JS(double, ms3d_url_integer, (const char* name), {
  const text = new URLSearchParams(location.search).get(UTF8ToString(name));
  return text !== null && /^[0-9]{1,15}$/.test(text) ? Number(text) : -1;
});

// The system's wish for less motion, now and whenever the player changes it.
EM_JS(bool, ms3d_follow_reduced_motion, (), {
  if (!window.matchMedia) return false;
  const query = matchMedia("(prefers-reduced-motion: reduce)");
  query.addEventListener("change", (e) => Module.ccall("ms3d_reduced_motion", null, ["number"], [e.matches ? 1 : 0]));
  return query.matches;
});

EM_JS(void, ms3d_page_ready, (bool automation), {
  if (Module.onGameReady) Module.onGameReady(automation);
});

EM_JS(void, ms3d_page_failed, (const char* message), {
  if (Module.onGameFailed) Module.onGameFailed(UTF8ToString(message));
});
// clang-format on

void Fail(const std::string& message) {
  Engine::LogError(message);
  ms3d_page_failed(message.c_str());
}

// Under automation each board is checked once its file has arrived; false
// (reported) for a broken one. A player's page does not: building all nine
// would hold the page for half a second of a phone's time, so a board is
// checked by its own load, and one that fails stops the page (OnSceneFailed).
bool CheckArrivedBoards() {
  if (g_app.boardsChecked) return true;
  g_app.boardsChecked = !Orvel::MineSweeper::BoardScenesPending();
  std::string error;
  if (Orvel::MineSweeper::CheckBoardScenes(error)) return true;
  Fail("cannot start: " + error);
  return false;
}

// Frames run on animation frames while anything is to be done. A frame that
// drew nothing and left nothing pending stops them: a still page costs
// nothing until input or a page event, and the next routine's wake-up runs
// its frame from a timer, without asking the browser for animation frames.
bool g_animating = false;
bool g_stopped = false;  // a broken board: the page says so and runs no more frames
bool g_sceneFailed = false;
long g_wakeTimer = 0;
void OnWakeTimer(void*);
EM_BOOL OnAnimationFrame(double, void*);

// Runs a frame; true when the next should follow on the next animation frame.
bool FrameThenPlan() {
  if (g_app.backend->Hidden() || !g_app.loop->Step()) return false;  // a shown page wakes it again
  if (g_sceneFailed) {
    g_stopped = true;
    return false;
  }
  const double wait = g_app.backend->MayWaitSeconds();
  if (wait <= 0.0) return true;
  if (std::isfinite(wait)) g_wakeTimer = emscripten_set_timeout(OnWakeTimer, wait * 1000.0, nullptr);
  return false;
}

void StartAnimating() {
  g_animating = true;
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
}

EM_BOOL OnAnimationFrame(double, void*) {
  g_animating = FrameThenPlan();
  return g_animating;
}

void OnWakeTimer(void*) {
  g_wakeTimer = 0;
  if (!g_animating && FrameThenPlan()) StartAnimating();
}

void WakeFrames() {
  if (g_animating || g_stopped || g_app.automation || !g_app.loop || !g_app.loop->Running()) return;
  if (g_wakeTimer) emscripten_clear_timeout(g_wakeTimer);
  g_wakeTimer = 0;
  StartAnimating();
}

// The page was hidden or is closing: its frame runs now, so the pause or the
// quit reaches the game (and the status is saved) before the browser stops it.
void OnLifecycle() {
  if (g_app.loop && g_app.loop->Running()) g_app.loop->Step();
}

// Outside automation only the state is answered: it runs no frame, so it
// cannot disturb the game's own pace.
std::string AnswerWithoutAutomation(const char* line) {
  nlohmann::json command = nlohmann::json::parse(line ? line : "", nullptr, false);
  if (!command.is_object() || command.value("cmd", "") != "state")
    return R"({"ok":false,"error":"automation is off: open the page with ?automation; only state is answered"})";
  Engine::World& world = Engine::World::Get();
  nlohmann::json answer = {{"ok", true}, {"state", Orvel::MineSweeper::Automation::Snapshot()}};
  answer["frame"] = world.FrameCount();
  answer["time"] = world.Time();
  return answer.dump();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void ms3d_reduced_motion(int reduced) {
  Engine::Application::SetReducedMotion(reduced != 0);
  WakeFrames();
}

// One automation command line in, its answer line out (docs/automation.md).
extern "C" EMSCRIPTEN_KEEPALIVE const char* ms3d_control(const char* line) {
  if (!g_app.automation) {
    g_app.answer = AnswerWithoutAutomation(line);
    return g_app.answer.c_str();
  }
  Orvel::MineSweeper::Automation& automation = *g_app.automation;
  if (automation.QuitRequested() || !g_app.loop->Running()) {
    g_app.answer = R"({"ok":false,"error":"the game has quit"})";
    return g_app.answer.c_str();
  }
  if (!CheckArrivedBoards()) {
    g_app.answer = R"({"ok":false,"error":"a board is broken"})";
    return g_app.answer.c_str();
  }
  automation.Feed(line ? line : "");
  const bool ran = automation.Busy();
  g_app.loop->StepWhileBusy();
  if (ran) g_app.backend->Present();
  g_app.answer.clear();
  for (const std::string& answer : automation.TakeAnswers()) {
    if (!g_app.answer.empty()) g_app.answer += '\n';
    g_app.answer += answer;
  }
  return g_app.answer.c_str();
}

namespace {

void OnSceneFailed(const std::string& name, const std::string& error) {
  if (g_sceneFailed) return;
  g_sceneFailed = true;
  Fail("cannot load " + name + ": " + error);
}

// Start-up in steps, each a task of its own, so that the page answers
// between them: the context (main), the renderer's meshes and compiles, the
// fonts, the scene's files parsed one a task, the scene built, then the
// programs' answers, one a task, and the frames. A step queues the next as a
// posted message, not a zero timeout: the browser holds the sixth and later
// of a chain of timeouts back by 4 ms each, time the page would sit idle.
void NextStep(void (*step)(void*)) { emscripten_set_immediate(step, nullptr); }

void FinishTheStart(void*) {
  std::string error;
  if (!g_app.backend->FinishRendererStep(error)) {
    emscripten_set_timeout(FinishTheStart, kStartPollMs, nullptr);
    return;
  }
  if (!error.empty()) return Fail("cannot draw: " + error);
  Engine::World& world = Engine::World::Get();
  const bool automated = ms3d_url_has("automation");
  if (automated) {
    world.SetFixedStep(kAutomationStep);
    if (!CheckArrivedBoards()) return;
    g_app.automation = std::make_unique<Orvel::MineSweeper::Automation>(kAutomationStep);
  } else {
    static const Engine::SubscriptionToken failures = world.SceneLoadFailed().Subscribe(OnSceneFailed);
    (void)failures;
  }
  g_app.loop = std::make_unique<Engine::FrameLoop>(*g_app.backend, g_app.automation.get());
  if (!automated) WakeFrames();
  ms3d_page_ready(automated);
}

void BuildTheScenes(void*) {
  std::string error;
  if (!Orvel::MineSweeper::StartGame(error)) return Fail("cannot start: " + error);
  NextStep(FinishTheStart);
}

// The scene's files are parsed one a task before it is built.
void ParseTheScenes(void*) {
  const bool more = Engine::ParseSceneAheadStep(Orvel::MineSweeper::kFirstScene);
  NextStep(more ? ParseTheScenes : BuildTheScenes);
}

void LoadTheFonts(void*) {
  g_app.backend->LoadFonts();
  NextStep(ParseTheScenes);
}

void StartTheRenderer(void*) {
  g_app.backend->StartRenderer();
  NextStep(LoadTheFonts);
}

void MakeTheBackend(void*) {
  const bool automated = ms3d_url_has("automation");
  Engine::WebOptions options;
  options.presentOnRequest = automated;
  if (automated) options.fixedStep = kAutomationStep;
  options.onLifecycle = OnLifecycle;
  options.onWake = WakeFrames;
  std::string error;
  g_app.backend = Engine::WebBackend::Create(std::move(options), error);
  if (!g_app.backend) return Fail("cannot draw: " + error);
  Engine::World::Get().SetBackend(g_app.backend.get());
  NextStep(StartTheRenderer);
}

}  // namespace

// The runtime's own start (its file system, the packed files) is a task of
// its own too: the canvas's context is made in the next.
int main() {
  Engine::Application::SetIdentity(Orvel::MineSweeper::GameIdentity());
  Engine::Application::SetReducedMotion(ms3d_follow_reduced_motion());
  double seed = ms3d_url_integer("seed");
  Engine::Random::Seed(seed >= 0 ? static_cast<unsigned long long>(seed)
                                 : static_cast<unsigned long long>(std::random_device{}()));
  NextStep(MakeTheBackend);
  return 0;
}
