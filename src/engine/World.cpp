/*
 * Owns the running game's scenes, components, routines, tweens, widgets and sound, and moves them
 * forward in a fixed sequence of steps per frame. Scene loads, unloads and queued destruction wait
 * for their own step instead of happening in the middle of a walk. Callbacks may still change the
 * tree, so activation and the update passes work from handles and test each one before use. Flags
 * on each component record how far its life has come and guard against repeated calls. A hierarchy
 * change marks the flat update order dirty, and the next pass rebuilds it.
 */
#include "engine/World.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>

#include "engine/Audio.h"
#include "engine/Logger.h"
#include "engine/Registry.h"
#include "engine/RoutineScheduler.h"
#include "engine/TouchGestures.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "engine/draw/RenderGather.h"

namespace Engine {

namespace {
// Holds the current world. While a world is being torn down, Get() still
// answers with it, so OnDestroy steps that reach the engine find the dying one.
struct WorldHolder {
  std::unique_ptr<World> world;
  World* dying = nullptr;
  void Clear() {
    if (!world) return;
    dying = world.get();
    // Moved out first, so Exists() already says no during the teardown while Get() still answers
    // through `dying`.
    std::unique_ptr<World> old = std::move(world);
    old.reset();
    dying = nullptr;
  }
  ~WorldHolder() { Clear(); }
};
WorldHolder& Holder() {
  // Built on first use and destroyed at program exit, which tears down a world that is still
  // there.
  static WorldHolder holder;
  return holder;
}
}  // namespace

World::World()
    : registry_(std::make_unique<ComponentRegistry>()),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", 0)),
      routines_(std::make_unique<RoutineScheduler>()),
      tweens_(std::make_unique<TweenManager>()),
      eventSystem_(std::make_unique<EventSystem>()),
      audio_(std::make_unique<AudioSystem>()) {
  // Activate() ignores objects of a scene that is not loaded. This scene also stays out of
  // scenes_, so neither a search by name nor an unload finds it.
  persistent_->loaded_ = true;
  RegisterEngineComponents(*registry_);
}

World::~World() {
  // Tear down in a defined order: routines first (their frames may hold handles).
  routines_->Clear();
  tweens_->Clear();
  // The newest scene goes first and the persistent one last. DestroyTree only runs callbacks; the
  // objects stay allocated until the clear below, so a callback can still reach objects torn down
  // before it.
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
    for (auto& root : (*it)->roots_) DestroyTree(*root);
  for (auto& root : persistent_->roots_) DestroyTree(*root);
  scenes_.clear();
  persistent_.reset();
}

World& World::Get() {
  WorldHolder& h = Holder();
  // Checked first: during teardown h.world is already empty, and the next line would otherwise
  // build a second world.
  if (h.dying) return *h.dying;
  if (!h.world) h.world = std::make_unique<World>();
  return *h.world;
}

void World::Reset() {
  WorldHolder& h = Holder();
  h.Clear();
  h.world = std::make_unique<World>();
}

bool World::Exists() { return Holder().world != nullptr; }

Scene& World::CreateScene(std::string name) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name), nextSceneId_++));
  // The scene lives on the heap, so this reference survives growth of the vector.
  Scene& scene = *scenes_.back();
  scene.loaded_ = true;
  return scene;
}

Scene* World::MainScene() const { return scenes_.empty() ? nullptr : scenes_.front().get(); }

std::vector<Scene*> World::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  return out;
}

Scene* World::FindScene(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->loaded_ && s->name_ == name) return s.get();
  return nullptr;
}

void World::ForEachScene(const std::function<void(Scene&)>& visit) const {
  for (auto& s : scenes_)
    if (s->loaded_) visit(*s);
  // Comes last, so with equal sort orders the persistent scene's canvases lie above the others.
  visit(*persistent_);
}

Scene* World::BuildScene(const std::string& name, std::string& error) {
  if (!sceneBuilder_) {
    error = "no scene builder is set";
    return nullptr;
  }
  // Built outside scenes_, so a failed build is simply dropped. Until loaded_ is set, Activate()
  // ignores its objects, and no callback runs on a half-built scene.
  auto scene = std::make_unique<Scene>(name, nextSceneId_++);
  if (!sceneBuilder_(name, *scene, error)) return nullptr;
  scenes_.push_back(std::move(scene));
  Scene& loaded = *scenes_.back();
  loaded.loaded_ = true;
  MarkHierarchyAndPictureChanged();
  // Handles, because a root's callbacks may destroy other roots or change the list.
  std::vector<Handle<GameObject>> roots;
  for (auto& root : loaded.roots_) roots.emplace_back(root.get());
  ActivateRoots(roots);
  return &loaded;
}

void World::ActivateRoots(const std::vector<Handle<GameObject>>& roots) {
  for (auto& root : roots)
    if (root && root->activeSelf_) Activate(*root);
}

bool World::LoadSceneNow(const std::string& name, std::string& error) { return BuildScene(name, error) != nullptr; }

void World::AdoptRoots(Scene& from, Scene& to) {
  std::vector<Handle<GameObject>> moved;
  for (auto& root : from.roots_) {
    // Recorded before the move, which leaves the old entry null.
    moved.emplace_back(root.get());
    to.AddRoot(std::move(root));
  }
  from.roots_.clear();
  MarkHierarchyAndPictureChanged();
  // If the target is not loaded yet, activation is left to the step that loads it.
  if (to.loaded_) ActivateRoots(moved);
}

void World::LoadSceneAsync(std::string name) { requests_.push_back({true, std::move(name), 0}); }

void World::UnloadSceneAsync(std::string name) {
  // Address the newest instance under that name that no earlier unload claims.
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
    Scene& s = **it;
    if (!s.loaded_ || s.name_ != name) continue;
    // Unloads are tied to an id rather than a name: with instances 3 and 4 of one scene, the first
    // call claims 4 and the second 3.
    const bool claimed = std::any_of(requests_.begin(), requests_.end(),
                                     [&](const SceneRequest& r) { return !r.load && r.sceneId == s.id_; });
    if (claimed) continue;
    requests_.push_back({false, name, s.id_});
    return;
  }
  // Not loaded yet: cancel the pending load of that name instead.
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->load && it->name == name) {
      // A reverse iterator's base() is one element further on, so stepping once more gives the
      // element `it` refers to.
      requests_.erase(std::next(it).base());
      return;
    }
  }
  LogWarning(fmt::format("UnloadSceneAsync: no loaded scene named '{}'", name));
}

void World::ProcessSceneRequests() {
  if (requests_.empty()) return;
  // Taken out as a batch, so requests made by callbacks during this step wait for the next one.
  std::vector<SceneRequest> requests = std::move(requests_);
  requests_.clear();
  bool changed = false;
  // All unloads run before any load, whatever order they were asked in.
  for (auto& r : requests) {
    if (r.load) continue;
    // Looked up by id, since the scene may have gone since the request.
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s->id_ == r.sceneId; });
    if (it == scenes_.end()) continue;
    Scene& scene = **it;
    while (!scene.roots_.empty()) DestroyNow(*scene.roots_.front());
    scene.loaded_ = false;
    scenes_.erase(it);
    MarkHierarchyAndPictureChanged();
    changed = true;
  }
  std::vector<int> loadedIds;
  std::vector<SceneRequest> waiting;
  for (auto& r : requests) {
    if (!r.load) continue;
    if (scenePending_ && scenePending_(r.name)) {
      waiting.push_back(std::move(r));
      continue;
    }
    std::string error;
    changed = true;
    if (Scene* loaded = BuildScene(r.name, error)) {
      loadedIds.push_back(loaded->id_);
    } else {
      LogError(fmt::format("cannot load scene '{}': {}", r.name, error));
      // Keeps the first failure only; later ones are still logged and sent to subscribers.
      if (sceneLoadFailure_.empty()) sceneLoadFailure_ = fmt::format("cannot load scene '{}': {}", r.name, error);
      sceneLoadFailed_.Invoke(r.name, error);
    }
  }
  // Loads still waiting go ahead of requests added meanwhile, which keeps the order of asking.
  requests_.insert(requests_.begin(), std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
  // Announced only after the whole batch is built, so a subscriber sees all of its scenes. The
  // search by id covers a scene that an earlier subscriber removed.
  for (int id : loadedIds) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s->id_ == id; });
    if (it != scenes_.end()) sceneLoaded_.Invoke(**it);
  }
  if (changed && backend_) backend_->ScenesChanged();
}

void World::Activate(GameObject& object) {
  if (!object.scene_ || !object.scene_->loaded_ || !object.ActiveInHierarchy()) return;
  World& world = Get();
  world.MarkHierarchyAndPictureChanged();
  // Built before any component's OnCreate and before the children are gathered below, so they are
  // activated with the rest.
  if (object.laterChildren_) object.BuildLaterChildren();
  std::vector<Handle<Component>> components;
  components.reserve(object.components_.size());
  for (auto& c : object.components_) components.emplace_back(c.get());
  for (auto& handle : components) {
    // Any callback may switch the object off, and the remaining components then have to stay
    // untouched.
    if (!object.ActiveInHierarchy()) return;
    Component* c = handle.Get();
    if (!c || c->destroying_) continue;
    if (!c->created_) {
      // Set before the call, so an activation started from inside OnCreate does not run it twice.
      c->created_ = true;
      c->OnCreate();
    }
    // Fetched again because OnCreate may have destroyed the component. OnCreate and OnEnable of
    // one component both run before the next component's OnCreate.
    c = handle.Get();
    if (c && c->enabled_ && !c->live_ && object.ActiveInHierarchy()) {
      c->live_ = true;
      c->OnEnable();
    }
  }
  std::vector<Handle<GameObject>> children;
  children.reserve(object.transform_.children_.size());
  for (auto& child : object.transform_.children_) children.emplace_back(child.get());
  for (auto& child : children) {
    if (!object.ActiveInHierarchy()) return;
    // A callback may have moved the child elsewhere, so its parent is checked again.
    if (child && child->activeSelf_ && child->transform_.parent_ == &object.transform_) Activate(*child);
  }
}

void World::Deactivate(GameObject& object) {
  Get().MarkHierarchyAndPictureChanged();
  std::vector<Handle<Component>> components;
  for (auto& c : object.components_) components.emplace_back(c.get());
  for (auto& handle : components) {
    Component* c = handle.Get();
    if (c && c->live_) {
      // Only live_ is cleared; created_ stays, so switching the object on again calls OnEnable
      // without a second OnCreate.
      c->live_ = false;
      c->OnDisable();
    }
  }
  std::vector<Handle<GameObject>> children;
  for (auto& child : object.transform_.children_) children.emplace_back(child.get());
  for (auto& child : children)
    if (child && child->activeSelf_) Deactivate(*child);
}

bool World::KeyPressed(Key key) const {
  for (const KeyPress& press : events_.keys)
    if (press.key == key) return true;
  return false;
}

void World::TakeKey(Key key) {
  // Removes every press of the key, so KeyPressed() is false for the rest of the frame.
  std::erase_if(events_.keys, [key](const KeyPress& press) { return press.key == key; });
}

ScreenInfo World::WindowScreen() const {
  if (hasScreenOverride_) return screenOverride_;
  if (backend_) return backend_->Screen();
  return ScreenInfo{};
}

void World::Frame(double dt, const FrameEvents& events) {
  // 1. input and lifecycle events
  events_ = events;
  // Backends report window pixels; the game sees its column.
  const PlayColumn column = Column();
  for (PointerEvent& e : events_.pointer) e.position = column.FromWindow(e.position);
  for (ViewGesture& g : events_.gestures) g.focus = column.FromWindow(g.focus);
  // These flags last one frame, while `held` and the position carry over. A press and a release in
  // the same frame set both flags and leave `held` false.
  pointer_.down = pointer_.up = pointer_.cancelled = pointer_.secondaryClick = false;
  for (const PointerEvent& e : events_.pointer) {
    pointer_.position = glm::vec3(e.position, 0.0f);
    if (e.button == PointerButton::Secondary) {
      if (e.action == PointerAction::Down) secondaryPressedAt_ = e.position;
      if (e.action == PointerAction::Up && secondaryPressedAt_) {
        // A secondary click counts on release, and only if the pointer ended close to where it
        // went down, so a drag is not a click.
        pointer_.secondaryClick = glm::distance(*secondaryPressedAt_, e.position) <= TapSlopPixels(column.screen);
        secondaryPressedAt_.reset();
      }
      continue;
    }
    if (e.action == PointerAction::Down) {
      pointer_.down = true;
      pointer_.held = true;
    } else if (e.action == PointerAction::Up) {
      pointer_.up = true;
      pointer_.held = false;
    } else if (e.action == PointerAction::Cancel) {
      pointer_.cancelled = true;
      pointer_.held = false;
    }
  }
  // Pause is handled before resume, so a frame carrying both ends up running.
  if (events.pause) {
    paused_ = true;
    SendPause(true);
  }
  if (events.resume) {
    paused_ = false;
    SendPause(false);
  }
  if (events.quit) {
    // The application is ending: nothing more happens in this frame, so no
    // play can end after the status was saved on quit.
    SendQuit();
    return;
  }
  // A paused frame stops here: the clock and frame count stand still, and scene requests and
  // destruction stay queued.
  if (paused_) return;

  // 2. time
  ++frame_;
  // A wait for input is no frame's time: a hold that starts after it, or a
  // clock, counts only from the frame before; routines still wake on time.
  deltaSeconds_ = std::max(0.0, dt - events.idleSeconds);
  // With a fixed step the time comes from the frame count, so rounding does not pile up: frame 6
  // at a step of 0.5 is 3.0. Otherwise the whole dt counts: after 5 idle seconds in a dt of 5.016,
  // the clock gains 5.016 and the delta is about 0.016.
  time_ = fixedStep_ > 0.0 ? static_cast<double>(frame_) * fixedStep_ : time_ + dt;

  // 3. scenes
  ProcessSceneRequests();
  // 4. widgets
  eventSystem_->Dispatch(*this);
  // 5, 6. first frames, updates
  RunFirstFrames();
  RunUpdates();
  // 7. routines
  routines_->Resume(time_, frame_);
  // 8. tweens
  tweens_->Advance(DeltaTime());
  audio_->Update(*this);
  // 9. destruction
  ProcessDestroyQueue();
  // 10. draw
  DrawIfChanged();
  if (backend_ && !drewThisFrame_) backend_->MayWait(IdleSeconds());
  // Cleared last, so a request made during this frame still counts in IdleSeconds() above.
  nextFrameRequested_ = false;
}

void World::DrawIfChanged() {
  // The window, not the column: a wider window with the same column has new bands to fill.
  const ScreenInfo screen = WindowScreen();
  // Read before the list is built, so a change marked while drawing still differs next frame and
  // is drawn then.
  const uint64_t revision = PictureRevision();
  const bool wantsList = backend_ && backend_->WantsDrawList();
  const bool changed = frameCounts_.drawn == 0 || revision != drawnRevision_ || !(screen == drawnScreen_);
  // A backend that took no list at the last drawn frame gets one as soon as it wants it, even if
  // nothing has changed since.
  drewThisFrame_ = changed || (wantsList && (!backendHasPicture_ || backend_->NeedsRedraw()));
  if (!drewThisFrame_) {
    ++frameCounts_.skipped;
    return;
  }
  // Counts even when no backend takes the list, and the revision is remembered all the same.
  ++frameCounts_.drawn;
  drawnRevision_ = revision;
  drawnScreen_ = screen;
  backendHasPicture_ = wantsList;
  if (!wantsList) return;
  BuildDrawList(*this, drawList_);
  backend_->Render(drawList_);
}

double World::IdleSeconds() const {
  // Each of these needs another frame at once, so the answer is no wait; otherwise the next
  // routine to wake sets the limit.
  if (drewThisFrame_ || nextFrameRequested_ || pointer_.held || tweens_->Count() > 0 || !requests_.empty()) return 0.0;
  return routines_->SecondsToNextWake(time_);
}

void World::ForEachLiveComponent(const std::function<void(Component&)>& visit) {
  // Gathered first, so a visit may destroy components or change the tree without upsetting the
  // walk.
  std::vector<Handle<Component>> all;
  std::function<void(GameObject&)> collect = [&](GameObject& go) {
    for (auto& c : go.components_)
      if (c->live_) all.emplace_back(c.get());
    for (auto& child : go.transform_.children_) collect(*child);
  };
  ForEachScene([&](Scene& s) {
    for (auto& root : s.roots_) collect(*root);
  });
  for (auto& h : all)
    if (Component* c = h.Get()) visit(*c);
}

void World::SendPause(bool paused) {
  ForEachLiveComponent([&](Component& c) { c.OnApplicationPause(paused); });
}

void World::SendQuit() {
  quitRequested_ = true;
  ForEachLiveComponent([&](Component& c) { c.OnApplicationQuit(); });
}

void World::AppendOrder(GameObject& object) {
  // A component without an update step is still listed until it has started, or it would miss its
  // first frame. An object's components come before those of its children.
  for (auto& c : object.components_)
    if (c->live_ && !(c->started_ && c->skipUpdate_)) order_.emplace_back(c.get());
  for (auto& child : object.transform_.children_)
    if (child->activeSelf_) AppendOrder(*child);
}

void World::RebuildOrder() {
  order_.clear();
  for (auto& s : scenes_) {
    if (!s->loaded_) continue;
    for (auto& root : s->roots_)
      if (root->activeSelf_) AppendOrder(*root);
  }
  for (auto& root : persistent_->roots_)
    if (root->activeSelf_) AppendOrder(*root);
  hierarchyDirty_ = false;
  skippersInOrder_ = false;
}

// The same list a rebuild would give while nothing else changed: nothing can
// have joined it, and leaving keeps the order of the rest.
void World::DropSkippers() {
  std::erase_if(order_, [](const Handle<Component>& h) {
    const Component* c = h.Get();
    return !c || !c->live_ || (c->started_ && c->skipUpdate_);
  });
  skippersInOrder_ = false;
}

void World::RunFirstFrames() {
  if (hierarchyDirty_) RebuildOrder();
  else if (skippersInOrder_) DropSkippers();
  for (size_t i = 0; i < order_.size(); ++i) {
    Component* c = order_[i].Get();
    if (!c || !c->live_ || c->started_) continue;
    // Set even when the first-frame call is skipped, because RunUpdates passes over whatever has
    // not started.
    c->started_ = true;
    if (!c->skipFirstFrame_) c->OnFirstFrame();
  }
}

void World::RunUpdates() {
  if (hierarchyDirty_) RebuildOrder();
  bool sawSkipper = false;
  for (size_t i = 0; i < order_.size(); ++i) {
    Component* c = order_[i].Get();
    // A component that joined the order after RunFirstFrames is not started yet, so its updates
    // begin in the next frame.
    if (!c || !c->live_ || !c->started_) continue;
    if (c->skipUpdate_) {
      sawSkipper = true;
      continue;
    }
    c->OnUpdate();
    // Read again, since the flag may be set during the call itself.
    if (c->skipUpdate_) sawSkipper = true;
  }
  // Drop components that turned out to have no per-frame step (next frame).
  if (sawSkipper) skippersInOrder_ = true;
}

void World::StartRoutine(Component& owner, std::string name, Routine routine) {
  routines_->Start(owner, std::move(name), std::move(routine), time_, frame_);
}

void World::StopRoutines(Component& owner, std::string_view name, bool all) { routines_->Stop(owner, name, all); }

size_t World::RunningRoutineCount() const { return routines_->RunningCount(); }

void World::QueueDestroy(GameObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  destroyObjects_.emplace_back(&object);
}

void World::QueueDestroy(Component& component) {
  // The flag is set only at teardown, so a component can be queued twice; the second handle then
  // finds nothing.
  if (component.destroying_) return;
  destroyComponents_.emplace_back(&component);
}

void World::ProcessDestroyQueue() {
  // Callbacks may queue more destruction, so the rounds go on until both lists are empty, all
  // within this frame.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& h : components) {
      Component* c = h.Get();
      if (!c || c->destroying_) continue;
      TearDown(*c);
      auto& list = c->owner_->components_;
      // Searched after the teardown, whose callbacks may have changed the list.
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
      MarkHierarchyAndPictureChanged();
    }
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& h : objects)
      if (GameObject* go = h.Get()) DestroyNow(*go);
  }
}

void World::TearDown(Component& c) {
  // Set first, so the component is not torn down again from its own callbacks. OnDisable comes
  // before OnDestroy, and a component that was never created gets no OnDestroy.
  c.destroying_ = true;
  if (c.live_) {
    c.live_ = false;
    c.OnDisable();
  }
  if (c.created_) c.OnDestroy();
  // Comes last, so routines started by the two callbacks are stopped as well.
  StopRoutines(c, {}, true);
}

void World::DestroyTree(GameObject& object) {
  for (auto& c : object.components_)
    if (!c->destroying_) TearDown(*c);
  // Goes by index, so a child added by a callback neither breaks the loop nor is missed.
  for (size_t i = 0; i < object.transform_.children_.size(); ++i) DestroyTree(*object.transform_.children_[i]);
}

void World::DestroyNow(GameObject& object) {
  Handle<GameObject> handle(&object);
  DestroyTree(object);
  // A callback may already have destroyed the object, in which case nothing is left to remove.
  if (!handle) return;
  MarkHierarchyAndPictureChanged();
  auto& owners = object.transform_.OwnerList();
  auto it = std::find_if(owners.begin(), owners.end(), [&](auto& p) { return p.get() == &object; });
  assert(it != owners.end() && "Destroyed object is not owned by its parent or scene.");
  // Taken out of the owner's list before it is freed, so its destructor does not run while the
  // list is being changed.
  std::unique_ptr<GameObject> doomed = std::move(*it);
  owners.erase(it);
  doomed.reset();
}

}  // namespace Engine
