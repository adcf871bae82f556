#pragma once
// The engine's state and its frame. One World exists at a time; its frames
// are turned by the frame loop (FrameLoop.h).
//
// The frame, in this order:
//   1. read input and lifecycle events (pause, resume, quit reach every component)
//   2. advance time
//   3. finish pending scene unloads (objects destroyed there and then), then
//      pending loads (objects created and enabled), then fire SceneLoaded —
//      never in the frame of the request
//   4. dispatch widget events (clicks, toggles) for this frame's pointer
//   5. first-frame steps, in hierarchy order, parents before children
//   6. per-frame steps
//   7. resume timed continuations whose wait has ended
//   8. advance tweens
//   9. deferred destruction
//  10. draw: only when something the picture is made of changed since the
//      last drawn frame (PictureChanges.h), the screen changed or the backend
//      lost its picture; then build the draw list and hand it to the backend.
//      A frame that draws nothing tells the backend how long it may wait.
// While the application is paused only step 1 runs: time stands still.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/PlayColumn.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Signal.h"
#include "engine/draw/PictureChanges.h"

namespace Engine {

class TweenManager;
class EventSystem;
class AudioSystem;
class ComponentRegistry;
class RoutineScheduler;

// Builds a scene's objects from its asset; returns false with a message.
using SceneBuilder = std::function<bool(const std::string& name, Scene& scene, std::string& error)>;
// True while a scene's asset has yet to arrive: an asynchronous load of it waits.
using ScenePending = std::function<bool(const std::string& name)>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current world; created on first use. Reset() replaces it with a fresh one.
  static World& Get();
  static void Reset();
  static bool Exists();

  // Services the backend provides (headless by default).
  void SetBackend(Backend* backend) { backend_ = backend; }
  Backend* GetBackend() const { return backend_; }
  void SetSceneBuilder(SceneBuilder builder, ScenePending pending = {}) {
    sceneBuilder_ = std::move(builder);
    scenePending_ = std::move(pending);
  }
  ComponentRegistry& Registry() { return *registry_; }

  // Scenes. The main scene is the first loaded one; objects created at run time go there.
  Scene& CreateScene(std::string name);
  // Loads a scene synchronously (start-up); false with a message naming the file.
  bool LoadSceneNow(const std::string& name, std::string& error);
  void LoadSceneAsync(std::string name);
  void UnloadSceneAsync(std::string name);
  Signal<Scene&>& SceneLoaded() { return sceneLoaded_; }
  // A requested scene that could not be built: its name and why (also logged).
  Signal<const std::string&, const std::string&>& SceneLoadFailed() { return sceneLoadFailed_; }
  // Why the first scene that could not be built failed (empty while none did):
  // a play waiting for it would wait for ever.
  const std::string& SceneLoadFailure() const { return sceneLoadFailure_; }
  std::vector<Scene*> LoadedScenes() const;
  Scene* FindScene(std::string_view name) const;
  Scene& PersistentScene() { return *persistent_; }
  // Moves every root of `from` (not loaded) to the end of `to`, activating them
  // when `to` is loaded: how a file is built into a running scene.
  void AdoptRoots(Scene& from, Scene& to);
  Scene* MainScene() const;

  // First live component of type T on an active object, across loaded scenes.
  template <class T>
  T* FindFirst() const {
    T* found = nullptr;
    ForEachScene([&](Scene& s) {
      for (auto& root : s.roots_) {
        if (found) return;
        if (root->ActiveInHierarchy()) found = root->GetComponentInChildren<T>();
      }
    });
    return found;
  }
  void ForEachScene(const std::function<void(Scene&)>& visit) const;

  // Time. The clock is in seconds; in headless runs it is frames × step exactly.
  double Time() const { return time_; }
  float DeltaTime() const { return static_cast<float>(deltaSeconds_); }
  // The same in full precision, for clocks that add up frames for hours.
  double DeltaSeconds() const { return deltaSeconds_; }
  int64_t FrameCount() const { return frame_; }

  // Pointer state of the current frame.
  struct PointerState {
    bool down = false, up = false, held = false;
    // The press in progress ended without being a tap (a second finger made it a pinch).
    bool cancelled = false;
    // The secondary button (a mouse's right) was clicked this frame: pressed
    // and released with no more travel than a tap's; a right drag moves the view.
    bool secondaryClick = false;
    glm::vec3 position{0.0f};
  };
  const PointerState& Pointer() const { return pointer_; }
  // This frame's pointer events, in the game's screen (the play column).
  const std::vector<PointerEvent>& PointerEvents() const { return events_.pointer; }
  // This frame's pinches, two-finger drags, wheel turns and right or middle drags, in the game's screen.
  const std::vector<ViewGesture>& Gestures() const { return events_.gestures; }
  // Keys pressed this frame. A press the interface used (Tab, or Enter on a
  // focused button) is taken, so the board does not act on it as well.
  bool KeyPressed(Key key) const;
  const std::vector<KeyPress>& KeysPressed() const { return events_.keys; }
  void TakeKey(Key key);
  // The game's screen: the play column of the window (PlayColumn.h).
  ScreenInfo Screen() const { return Column().screen; }
  // The column and where it sits in the window the backend reports.
  PlayColumn Column() const { return FitPlayColumn(WindowScreen()); }
  ScreenInfo WindowScreen() const;
  void SetScreenOverride(const ScreenInfo& screen) {
    screenOverride_ = screen;
    hasScreenOverride_ = true;
  }

  // With a fixed step the clock reads exactly frames × step (headless runs).
  void SetFixedStep(double step) { fixedStep_ = step; }
  // Runs one frame of `dt` seconds with the given events (see the order above).
  void Frame(double dt, const FrameEvents& events);
  // Delivers application pause or quit to every live component.
  void SendPause(bool paused);
  void SendQuit();
  bool QuitRequested() const { return quitRequested_; }
  // Between a pause and a resume no time passes and nothing is drawn.
  bool Paused() const { return paused_; }

  // Frames whose picture was drawn, and frames that changed nothing on it.
  struct FrameCounts {
    int64_t drawn = 0;
    int64_t skipped = 0;
  };
  const FrameCounts& Frames() const { return frameCounts_; }
  // Something needs the next frame soon even if the picture stands still
  // (a state that counts time); holds for the frame it is asked in.
  void RequestNextFrame() { nextFrameRequested_ = true; }
  // Seconds the engine has nothing to do after this frame: 0 when anything
  // is scheduled, the time to the next routine's wake-up, or infinity.
  double IdleSeconds() const;

  const DrawList& LastDrawList() const { return drawList_; }
  TweenManager& Tweens() { return *tweens_; }
  EventSystem& Events() { return *eventSystem_; }
  AudioSystem& Audio() { return *audio_; }

  // Routines (used by Component).
  void StartRoutine(Component& owner, std::string name, Routine routine);
  void StopRoutines(Component& owner, std::string_view name, bool all);
  size_t RunningRoutineCount() const;

  // Destruction (used by Destroy()).
  void QueueDestroy(GameObject& object);
  void QueueDestroy(Component& component);
  void DestroyNow(GameObject& object);

  // The hierarchy changed (activation, parenting, order, components): the
  // update order is rebuilt, and the picture is drawn again.
  void MarkHierarchyAndPictureChanged() {
    hierarchyDirty_ = true;
    MarkPictureChanged();
  }

  // Activation helpers used by GameObject.
  static void Activate(GameObject& object);
  static void Deactivate(GameObject& object);

 private:
  void ProcessSceneRequests();
  // Builds a scene from its asset, marks it loaded and activates its roots; null with `error`.
  Scene* BuildScene(const std::string& name, std::string& error);
  void ActivateRoots(const std::vector<Handle<GameObject>>& roots);
  void DrawIfChanged();
  void RunFirstFrames();
  void RunUpdates();
  void ProcessDestroyQueue();
  void RebuildOrder();
  void AppendOrder(GameObject& object);
  void DropSkippers();
  void DestroyTree(GameObject& object);
  // Disable and destroy steps of one component, and the end of its routines.
  void TearDown(Component& component);
  void ForEachLiveComponent(const std::function<void(Component&)>& visit);

  Backend* backend_ = nullptr;
  SceneBuilder sceneBuilder_;
  ScenePending scenePending_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<Scene> persistent_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  int nextSceneId_ = 1;
  struct SceneRequest {
    bool load;
    std::string name;
    int sceneId;  // for unloads: the instance addressed
  };
  std::vector<SceneRequest> requests_;
  Signal<Scene&> sceneLoaded_;
  Signal<const std::string&, const std::string&> sceneLoadFailed_;
  std::string sceneLoadFailure_;

  double time_ = 0.0;
  double fixedStep_ = 0.0;
  double deltaSeconds_ = 0.0;
  int64_t frame_ = 0;
  PointerState pointer_;
  std::optional<glm::vec2> secondaryPressedAt_;
  FrameEvents events_;
  ScreenInfo screenOverride_;
  bool hasScreenOverride_ = false;
  bool quitRequested_ = false;
  bool paused_ = false;
  bool nextFrameRequested_ = false;
  FrameCounts frameCounts_;
  // What the last drawn frame showed.
  uint64_t drawnRevision_ = 0;
  ScreenInfo drawnScreen_;
  bool drewThisFrame_ = false;
  bool backendHasPicture_ = false;

  std::unique_ptr<RoutineScheduler> routines_;
  std::vector<Handle<GameObject>> destroyObjects_;
  std::vector<Handle<Component>> destroyComponents_;

  bool hierarchyDirty_ = true;
  // Components found to have no per-frame step wait in order_ until this is
  // handled: dropping them needs no walk of the hierarchy.
  bool skippersInOrder_ = false;
  std::vector<Handle<Component>> order_;  // live components, hierarchy order

  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<EventSystem> eventSystem_;
  std::unique_ptr<AudioSystem> audio_;
  DrawList drawList_;
};

// Short accessors for game code.
namespace Time {
inline double Now() { return World::Get().Time(); }
inline float DeltaTime() { return World::Get().DeltaTime(); }
inline double DeltaSeconds() { return World::Get().DeltaSeconds(); }
inline int64_t FrameCount() { return World::Get().FrameCount(); }
}  // namespace Time

}  // namespace Engine
