/*
 * Runs JSON command lines against the game and collects JSON answers. Feed parses a line, and
 * Start either queues input and answers at once, or sets framesLeft_ and leaves the answer to
 * AfterFrame. BeforeFrame moves whatever is queued into the coming frame's events, so queued input
 * reaches the game when the next frame runs, not when it is fed. While framesLeft_ is above zero,
 * further lines are refused. Snapshot stands apart from this flow: it reads the managers and the
 * loaded scenes to describe the present state.
 */
#include "game/Automation.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "board/MapManager.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "game/GameManager.h"
#include "ui/UIManager.h"

namespace Orvel::MineSweeper {
namespace {

// Screen pixels per canvas unit of the canvas `go` lies on (1 off any canvas).
float CanvasScale(const Engine::GameObject& go) {
  // The walk starts at the object itself, so a canvas on it counts, and the nearest one upwards
  // wins.
  for (const Engine::Transform* t = &go.GetTransform(); t; t = t->Parent())
    if (const auto* canvas = t->GetGameObject().GetComponent<Engine::Canvas>()) return canvas->ScaleFactor();
  return 1.0f;
}
using nlohmann::json;

// Joins the names from the root down with slashes, as in "Canvas/Panel/Ok", by putting each
// parent's name in front. Siblings may share a name, so a path need not be unique.
std::string PathOf(const Engine::GameObject& go) {
  std::string path = go.Name();
  for (const Engine::Transform* t = go.GetTransform().Parent(); t; t = t->Parent())
    path = t->GetGameObject().Name() + "/" + path;
  return path;
}

// Visits depth first, a parent before its children. An inactive object ends the walk of its
// branch, so testing ActiveSelf is enough: the ancestors have already passed the same test.
void ForEachActive(const std::function<void(Engine::GameObject&)>& visit) {
  std::function<void(Engine::GameObject&)> walk = [&](Engine::GameObject& go) {
    if (!go.ActiveSelf()) return;
    visit(go);
    Engine::Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) walk(t.GetChild(i).GetGameObject());
  };
  Engine::World::Get().ForEachScene([&](Engine::Scene& s) {
    for (size_t i = 0; i < s.RootCount(); ++i) walk(s.GetRoot(i));
  });
}

// An active object by its path, or by a name that only one active object has.
Engine::GameObject* FindActive(const std::string& nameOrPath, std::string& error) {
  std::vector<Engine::GameObject*> matches;
  // A slash makes it a path. A root object's path is its bare name, so that one is looked up as a
  // name.
  const bool isPath = nameOrPath.find('/') != std::string::npos;
  ForEachActive([&](Engine::GameObject& go) {
    if (isPath ? PathOf(go) == nameOrPath : go.Name() == nameOrPath) matches.push_back(&go);
  });
  if (matches.empty()) {
    error = fmt::format("no active object '{}'", nameOrPath);
    return nullptr;
  }
  // Several matches are refused instead of taking the first, so a command cannot act on an object
  // the sender did not mean.
  if (matches.size() > 1) {
    error = fmt::format("'{}' matches {} active objects; use its path", nameOrPath, matches.size());
    return nullptr;
  }
  return matches.front();
}

json RecordJson(const GameStatus::MapRecord& r) {
  return {{"playCount", r.playCount},
          {"playWin", r.playWin},
          {"bestPlayTime", r.bestPlayTime},
          {"totalPlayTime", r.totalPlayTime}};
}
}  // namespace

// Answer({}) passes a null value, which the first assignment by key turns into an object, so a
// command with nothing to report still gets its stamp.
void Automation::Answer(json answer) {
  answer["ok"] = true;
  answer["frame"] = Engine::World::Get().FrameCount();
  answer["time"] = Engine::World::Get().Time();
  answers_.push_back(answer.dump());
}

// Leaves framesLeft_ alone, so refusing a line while a command runs lets that command finish and
// answer later.
void Automation::Fail(const std::string& error) {
  json answer = {{"ok", false}, {"error", error}};
  answer["frame"] = Engine::World::Get().FrameCount();
  answer["time"] = Engine::World::Get().Time();
  answers_.push_back(answer.dump());
}

// The exchange empties the list while handing it over, so no answer is delivered twice.
std::vector<std::string> Automation::TakeAnswers() { return std::exchange(answers_, {}); }

void Automation::Feed(const std::string& line) {
  if (Busy()) return Fail("busy: the previous command is still running");
  AutomationCommand command;
  std::string error;
  if (!ParseAutomationCommand(line, command, error)) return Fail(error);
  Start(command);
}

void Automation::Start(const AutomationCommand& c) {
  using Kind = AutomationCommand::Kind;
  switch (c.kind) {
    case Kind::State: return Answer({{"state", Snapshot()}});
    case Kind::Step: {
      // Part of a step counts as a whole frame: 0.05 s at a step of 0.02 s is 2.5, so 3 frames.
      // The small subtraction absorbs rounding in the division, so a quotient of 3.0000000001
      // gives 3 frames and not 4.
      framesLeft_ = static_cast<int>(std::ceil(c.seconds / step_ - 1e-9));
      // Zero seconds must be answered here, because AfterFrame ignores a count that is already
      // zero.
      if (framesLeft_ <= 0) {
        framesLeft_ = 0;
        Answer({});
      }
      return;
    }
    case Kind::Pointer: {
      Engine::PointerEvent e;
      e.position = {c.x, c.y};
      if (c.action == AutomationCommand::Action::Down) {
        // scriptedDown_ makes presses and releases alternate. A refused command returns before
        // anything is queued or the flag changes.
        if (scriptedDown_) return Fail("the pointer is already down");
        e.action = Engine::PointerAction::Down;
        scriptedDown_ = true;
      } else if (c.action == AutomationCommand::Action::Up) {
        if (!scriptedDown_) return Fail("the pointer is already up");
        e.action = Engine::PointerAction::Up;
        scriptedDown_ = false;
      } else {
        e.action = Engine::PointerAction::Move;
      }
      // Pointer events fed between two frames all land in the next one, in the order they came.
      pendingPointer_.push_back(e);
      return Answer({});
    }
    case Kind::View: pendingGestures_.push_back({{c.x, c.y}, c.zoom, {c.panX, c.panY}}); return Answer({});
    case Kind::Key: pendingKeys_.push_back(c.key); return Answer({});
    case Kind::Click: {
      // A click brings its own press and release, so it cannot be mixed with a press that is still
      // held.
      if (scriptedDown_) return Fail("the pointer is down; release it first");
      std::string error;
      Engine::GameObject* target = FindActive(c.object, error);
      if (!target) return Fail(error);
      auto* rect = target->GetComponent<Engine::RectTransform>();
      if (!rect) return Fail(fmt::format("'{}' is not an interface widget", c.object));
      const Engine::Rect r = rect->ScreenRect();
      // Pointer events are the window's pixels, as a finger's are.
      const glm::vec2 centre = Engine::World::Get().Column().ToWindow({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
      // Press and release are separate entries because BeforeFrame takes one entry per frame; the
      // game sees the button held for one frame before it goes up.
      scriptedFrames_.push_back({{Engine::PointerAction::Down, Engine::PointerButton::Primary, centre}});
      scriptedFrames_.push_back({{Engine::PointerAction::Up, Engine::PointerButton::Primary, centre}});
      // One frame for each entry, so the answer follows the frame that handled the release.
      framesLeft_ = 2;
      return;
    }
    case Kind::Pause:
      pendingPause_ = true;
      framesLeft_ = 1;
      return;
    case Kind::Resume:
      pendingResume_ = true;
      framesLeft_ = 1;
      return;
    case Kind::Quit:
      // QuitRequested does not turn true here but when BeforeFrame passes the request on.
      pendingQuit_ = true;
      framesLeft_ = 1;
      return;
  }
}

// Appends to the events already gathered for the frame and empties each queue, so an event is
// delivered once.
void Automation::BeforeFrame(Engine::FrameEvents& events) {
  for (auto& e : pendingPointer_) events.pointer.push_back(e);
  pendingPointer_.clear();
  for (auto& g : pendingGestures_) events.gestures.push_back(g);
  pendingGestures_.clear();
  events.keys.insert(events.keys.end(), pendingKeys_.begin(), pendingKeys_.end());
  pendingKeys_.clear();
  if (!scriptedFrames_.empty()) {
    for (auto& e : scriptedFrames_.front()) events.pointer.push_back(e);
    scriptedFrames_.erase(scriptedFrames_.begin());
  }
  // The exchange clears the request as it is read, and |= keeps a pause or resume that the frame
  // already carried.
  events.pause |= std::exchange(pendingPause_, false);
  events.resume |= std::exchange(pendingResume_, false);
  if (std::exchange(pendingQuit_, false)) {
    events.quit = true;
    quit_ = true;
  }
}

void Automation::AfterFrame() {
  // Frames that run with no command waiting produce no answer. For a click the count goes 2, 1, 0,
  // and the answer comes on reaching 0.
  if (framesLeft_ <= 0) return;
  if (--framesLeft_ == 0) Answer({});
}

// Works at any stage of the game: without a manager the state is empty and no panel is listed, and
// the "status" and "board" entries appear only when there is something to fill them.
json Automation::Snapshot() {
  json s;
  GameManager* gm = GameManager::Instance();
  s["state"] = gm ? std::string(ToString(gm->State())) : "";
  json panels = json::array();
  if (UIManager* ui = gm ? gm->UI() : nullptr) {
    const std::pair<const char*, Engine::GameObject*> named[] = {
        {"Title", ui->Panel(GameState::Title)},     {"Play", ui->Panel(GameState::Play)},
        {"Result", ui->Panel(GameState::Result)},   {"Setting", ui->Panel(GameState::Setting)},
        {"Ranking", ui->Panel(GameState::Ranking)}, {"Achievement", ui->Panel(GameState::Achievement)},
        {"Help", ui->Panel(GameState::Help)},       {"LoadingScreen", ui->LoadingScreen()}};
    // A panel that is switched on under a switched-off parent is not on show, hence the test
    // through the hierarchy.
    for (auto& [name, panel] : named)
      if (panel && panel->ActiveInHierarchy()) panels.push_back(name);
  }
  s["panels"] = panels;

  json labels = json::object();
  json labelBoxes = json::object();  // where each interface label lies, to read it off a screenshot
  // Labels with the same path would overwrite each other in the JSON object, so repeats are
  // numbered in visiting order: "HUD/Text", then "HUD/Text#2".
  std::map<std::string, int> seen;
  ForEachActive([&](Engine::GameObject& go) {
    auto* text = go.GetComponent<Engine::Text>();
    if (!text || !text->IsActiveAndEnabled()) return;
    std::string key = PathOf(go);
    if (int n = ++seen[key]; n > 1) key += fmt::format("#{}", n);
    labels[key] = text->GetText();
    if (auto* rect = go.GetComponent<Engine::RectTransform>()) {
      const Engine::Rect r = rect->ScreenRect();
      // The font size is brought from canvas units to screen pixels: size 20 at a scale of 1.5 is
      // reported as 30. The box itself stays in ScreenRect's coordinates, unlike the controls
      // below.
      labelBoxes[key] = {r.x, r.y, r.width, r.height, text->FontSize() * CanvasScale(go), text->Bold()};
    }
  });
  s["labels"] = labels;
  s["labelBoxes"] = labelBoxes;

  // Where each active control sits in the window, so a checker can press it with a real pointer.
  const Engine::PlayColumn column = Engine::World::Get().Column();
  json controls = json::object();
  ForEachActive([&](Engine::GameObject& go) {
    auto* control = go.GetComponent<Engine::Selectable>();
    auto* rect = go.GetComponent<Engine::RectTransform>();
    if (!control || !rect || !control->IsActiveAndEnabled()) return;
    const Engine::Rect r = rect->ScreenRect();
    const glm::vec2 corner = column.ToWindow({r.x, r.y});
    controls[PathOf(go)] = {corner.x, corner.y, r.width, r.height};
  });
  s["controls"] = controls;

  if (GameStatus* status = gm ? gm->GameStatus() : nullptr) {
    json records = json::object();
    for (MapSize size : {MapSize::Easy, MapSize::Normal, MapSize::Hard})
      records[std::string(ToString(size))] = RecordJson(status->GetMapRecord(size));
    s["status"] = {{"CurrentMapSize", std::string(ToString(status->CurrentMapSize()))},
                   {"LightLevel", status->LightLevel()},
                   {"SoundOnOff", status->SoundOnOff()},
                   {"HelpPlayed", status->HelpPlayed()},
                   {"ReviewRequested", status->ReviewRequested()},
                   {"Nickname", status->Nickname()},
                   {"records", records}};
  }

  // What is sounding: every source now playing, music and effects alike.
  json audio = json::array();
  ForEachActive([&](Engine::GameObject& go) {
    auto* source = go.GetComponent<Engine::AudioSource>();
    if (!source || !source->IsPlaying()) return;
    // Just the file's stem is reported, so "sounds/click.ogg" reads "click". A playing source may
    // have no clip.
    const Engine::AudioClip* clip = source->Clip();
    audio.push_back({{"clip", clip ? std::filesystem::path(clip->Name()).stem().string() : ""},
                     {"volume", source->Volume()},
                     {"loop", source->Loop()},
                     {"time", source->Time()}});
  });
  s["audio"] = audio;

  const Engine::ScreenInfo screen = Engine::World::Get().WindowScreen();
  s["screen"] = {{"width", screen.width},
                 {"height", screen.height},
                 {"safeArea", {screen.safeArea.x, screen.safeArea.y, screen.safeArea.width, screen.safeArea.height}},
                 {"column", {column.origin.x, column.origin.y, column.screen.width, column.screen.height}}};
  const Engine::World::FrameCounts& frames = Engine::World::Get().Frames();
  s["frames"] = {{"drawn", frames.drawn}, {"skipped", frames.skipped}};

  if (MapManager* map = MapManager::Instance()) {
    json tiles = json::array();
    Engine::Camera* camera = Engine::Camera::Main();
    for (Tile* tile : map->Tiles()) {
      json t = {{"row", tile->Row()},
                {"column", tile->Column()},
                {"code", tile->NoAdjacencyMines()},
                {"opened", tile->IsDestroyed()},
                {"flagged", tile->HasFlag()}};
      // "x" and "y" are left out when the tile has no box collider or there is no main camera.
      // Otherwise they are window coordinates, the same kind the pointer command sends.
      if (auto* collider = tile->GetGameObject().GetComponent<Engine::BoxCollider>(); collider && camera) {
        const glm::vec2 p = column.ToWindow(glm::vec2(camera->WorldToScreenPoint(collider->WorldTopCenter())));
        t["x"] = p.x;
        t["y"] = p.y;
      }
      tiles.push_back(t);
    }
    Engine::Scene* scene = map->GetGameObject().GetScene();
    s["board"] = {{"rows", map->Rows()},
                  {"columns", map->Columns()},
                  {"mines", map->NoMines()},
                  {"mapState", std::string(ToString(map->GetMapState()))},
                  {"scene", scene ? scene->Name() : ""},
                  {"zoom", map->View().Zoom()},
                  {"tiles", tiles}};
    // Added to the finished board entry, and absent when there is no manager or no timer.
    const GameManager* gm = GameManager::Instance();
    if (const Kivo::Core::PlayTimer* timer = gm ? gm->PlayTimer() : nullptr) s["board"]["playTime"] = timer->Time();
  }
  return s;
}

}  // namespace Orvel::MineSweeper
