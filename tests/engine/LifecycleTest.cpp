// Lifecycle hooks: when each runs, in which order, and how often.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace Engine;
using namespace EngineTesting;
using Events = std::vector<std::string>;

namespace {
// Root ─ A ─ A1        Hidden (inactive) ─ HiddenChild        Second
//      └ B
constexpr const char* kHierarchy = R"({"objects": [
  {"name": "Root", "components": [{"type": "Recorder"}], "children": [
    {"name": "A", "components": [{"type": "Recorder"}], "children": [
      {"name": "A1", "components": [{"type": "Recorder"}]}]},
    {"name": "B", "components": [{"type": "Recorder"}]}]},
  {"name": "Hidden", "active": false, "components": [{"type": "Recorder"}], "children": [
    {"name": "HiddenChild", "components": [{"type": "Recorder"}]}]},
  {"name": "Second", "components": [{"type": "Recorder"}]}
]})";

// The hierarchy is loaded before each test body, so the log already holds the ten creation events
// when a body starts; tests about later events clear it first. Obj and Rec take slash-separated
// paths that begin at a root object, such as Root/A/A1.
class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AddScene("Hierarchy", kHierarchy);
    scene_ = &LoadNow("Hierarchy");
  }
  GameObject& Obj(const std::string& path) { return At(*scene_, path); }
  Recorder& Rec(const std::string& path) { return On<Recorder>(*scene_, path); }
  // Points at the scene LoadNow returned by reference; the fixture does not own it.
  Scene* scene_ = nullptr;
};

// Objects made one at a time, outside any scene file.
using CreationTest = EngineTest;

// The order is depth first, and an object finishes both hooks before its first child starts: A1
// comes after A and before B. HiddenChild is not marked inactive itself, but stays silent because
// its parent is.
TEST_F(LifecycleTest, LoadCreatesThenEnablesEachActiveComponentAndSkipsInactiveObjects) {
  EXPECT_EQ(EventLog(), (Events{"Root:OnCreate", "Root:OnEnable", "A:OnCreate", "A:OnEnable", "A1:OnCreate",
                                "A1:OnEnable", "B:OnCreate", "B:OnEnable", "Second:OnCreate", "Second:OnEnable"}));
}

TEST_F(LifecycleTest, FirstActivationCreatesAndEnablesInsideSetActive) {
  EventLog().clear();
  // No frame runs between this call and the check, so the hooks must have run before SetActive
  // returned.
  Obj("Hidden").SetActive(true);
  EXPECT_EQ(EventLog(), (Events{"Hidden:OnCreate", "Hidden:OnEnable", "HiddenChild:OnCreate", "HiddenChild:OnEnable"}));

  EventLog().clear();
  Obj("Hidden").SetActive(false);
  EXPECT_EQ(EventLog(), (Events{"Hidden:OnDisable", "HiddenChild:OnDisable"}));

  EventLog().clear();
  // The second activation logs OnEnable alone, because creation already happened in the first one.
  Obj("Hidden").SetActive(true);
  EXPECT_EQ(EventLog(), (Events{"Hidden:OnEnable", "HiddenChild:OnEnable"})) << "OnCreate runs only once";
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesItsSubtreeAndStopsItsUpdates) {
  // This frame uses up the first-frame steps, so later frames log only what the test is about.
  Frames(1);
  EventLog().clear();
  Obj("Root").SetActive(false);
  // Disabling goes parent first, in the same order as enabling, not in reverse.
  EXPECT_EQ(EventLog(), (Events{"Root:OnDisable", "A:OnDisable", "A1:OnDisable", "B:OnDisable"}));

  EventLog().clear();
  Frames(1);
  // EventsOf keeps the labels of one hook, so a single entry means that no object under Root was
  // updated.
  EXPECT_EQ(EventsOf("OnUpdate"), (Events{"Second"}));

  EventLog().clear();
  Obj("Root").SetActive(true);
  EXPECT_EQ(EventLog(), (Events{"Root:OnEnable", "A:OnEnable", "A1:OnEnable", "B:OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesUntilEnabledAgain) {
  // Second must have had its first frame before it is disabled; otherwise the last check could not
  // show that enabling it again does not repeat that step.
  Frames(1);
  EventLog().clear();
  Rec("Second").SetEnabled(false);
  EXPECT_EQ(EventLog(), (Events{"Second:OnDisable"}));
  Frames(2);
  EXPECT_EQ(CountEvents("Second:OnUpdate"), 0u);

  EventLog().clear();
  Rec("Second").SetEnabled(true);
  EXPECT_EQ(EventLog(), (Events{"Second:OnEnable"}));
  Frames(1);
  EXPECT_EQ(CountEvents("Second:OnUpdate"), 1u);
  EXPECT_EQ(CountEvents("Second:OnFirstFrame"), 0u) << "first-frame step runs once per component";
}

TEST_F(LifecycleTest, FirstFrameRunsOnceInHierarchyOrderBeforeTheFirstUpdate) {
  EventLog().clear();
  Frames(1);
  EXPECT_EQ(EventsOf("OnFirstFrame"), (Events{"Root", "A", "A1", "B", "Second"}));
  // Each object is compared only with itself. The loop does not demand that every first-frame step
  // comes before every update.
  for (const std::string label : {"Root", "A", "A1", "B", "Second"})
    EXPECT_LT(IndexOfEvent(label + ":OnFirstFrame"), IndexOfEvent(label + ":OnUpdate")) << label;

  EventLog().clear();
  Frames(2);
  EXPECT_TRUE(EventsOf("OnFirstFrame").empty());
  // Two frames give the five labels twice, one whole pass over the hierarchy after the other.
  EXPECT_EQ(EventsOf("OnUpdate"), (Events{"Root", "A", "A1", "B", "Second", "Root", "A", "A1", "B", "Second"}));
}

TEST_F(LifecycleTest, LateActivatedObjectsGetTheirFirstFrameOnTheNextFrame) {
  // With these frames the other objects are past their first-frame step, so only the two late ones
  // can show up in the list below.
  Frames(3);
  Obj("Hidden").SetActive(true);
  EventLog().clear();
  Frames(1);
  EXPECT_EQ(EventsOf("OnFirstFrame"), (Events{"Hidden", "HiddenChild"}));
  EXPECT_LT(IndexOfEvent("HiddenChild:OnFirstFrame"), IndexOfEvent("HiddenChild:OnUpdate"));
}

TEST_F(LifecycleTest, ObjectActivatedDuringAnUpdateStartsOnTheFollowingFrame) {
  Frames(1);
  // Second is the last object in update order, so the activation happens after the others have
  // been updated. The callback removes itself to act in one frame only.
  Rec("Second").onUpdate = [this](Recorder& self) {
    Obj("Hidden").SetActive(true);
    self.onUpdate = nullptr;
  };
  EventLog().clear();
  Frames(1);
  EXPECT_EQ(CountEvents("Hidden:OnEnable"), 1u);
  // Enabling is immediate, but the update waits: Hidden logs OnEnable in this frame, then its
  // first-frame step and first update in the next.
  EXPECT_EQ(CountEvents("Hidden:OnUpdate"), 0u);
  EventLog().clear();
  Frames(1);
  EXPECT_EQ(EventsOf("OnFirstFrame"), (Events{"Hidden", "HiddenChild"}));
  EXPECT_EQ(CountEvents("Hidden:OnUpdate"), 1u);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  // A handle tests false once its target is gone, so these three can be checked after the objects
  // have been destroyed, where plain pointers could not.
  Handle<GameObject> a(&Obj("Root/A"));
  Handle<GameObject> a1(&Obj("Root/A/A1"));
  Handle<Recorder> aRecorder(&Rec("Root/A"));
  bool aliveRightAfterDestroy = false;
  // Root updates before A, so A is already marked for destruction when its own turn in this frame
  // comes.
  Rec("Root").onUpdate = [&](Recorder& self) {
    Destroy(a.Get());
    aliveRightAfterDestroy = static_cast<bool>(a) && static_cast<bool>(aRecorder);
    self.onUpdate = nullptr;
  };
  EventLog().clear();
  Frames(1);

  EXPECT_TRUE(aliveRightAfterDestroy);
  EXPECT_EQ(CountEvents("A:OnUpdate"), 1u) << "a doomed object still runs the rest of its frame";
  const Events& log = EventLog();
  // The iterator arithmetic below needs at least four entries, so the test stops here if there are
  // fewer.
  ASSERT_GE(log.size(), 4u);
  // Teardown is the last thing in the frame. Each object gets OnDisable and OnDestroy together,
  // parent before child.
  EXPECT_EQ(Events(log.end() - 4, log.end()), (Events{"A:OnDisable", "A:OnDestroy", "A1:OnDisable", "A1:OnDestroy"}));
  EXPECT_FALSE(a);
  EXPECT_FALSE(a1);
  EXPECT_FALSE(aRecorder);
  // Root had A and B; only B is left.
  EXPECT_EQ(Obj("Root").GetTransform().ChildCount(), 1u);

  EventLog().clear();
  Frames(1);
  EXPECT_EQ(CountEvents("A:OnUpdate"), 0u);
  EXPECT_EQ(CountEvents("A:OnDestroy"), 0u);
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
  Handle<Recorder> b(&Rec("Root/B"));
  Destroy(b.Get());
  // Destroy is deferred outside a frame as well: the component lives until the next frame has run.
  EXPECT_TRUE(b);
  Frames(1);
  EXPECT_FALSE(b);
  EXPECT_EQ(CountEvents("B:OnDestroy"), 1u);
  EXPECT_EQ(Obj("Root/B").GetComponent<Recorder>(), nullptr);
  EXPECT_TRUE(Obj("Root/B").ActiveInHierarchy());
}

// OnDestroy is the counterpart of OnCreate. Hidden was not activated, so its recorders had no
// OnCreate and get no OnDestroy, though the object itself is still removed.
TEST_F(LifecycleTest, NeverCreatedComponentsGetNoOnDestroy) {
  Destroy(&Obj("Hidden"));
  Frames(1);
  EXPECT_EQ(CountEvents("Hidden:OnDestroy"), 0u);
  EXPECT_EQ(CountEvents("HiddenChild:OnDestroy"), 0u);
  EXPECT_EQ(scene_->FindRoot("Hidden"), nullptr);
}

TEST_F(LifecycleTest, PauseResumeAndQuitReachEveryLiveComponent) {
  // Disabling the component on A silences A alone. A1 is still in the list, because the object A
  // stays active; Hidden is missing because it is inactive.
  Rec("Root/A").SetEnabled(false);
  const Events live{"Root", "A1", "B", "Second"};

  // Queued backend events reach the components when the next frame runs.
  backend_.QueuePause(true);
  Frames(1);
  EXPECT_EQ(EventsOf("Pause(true)"), live);

  backend_.QueuePause(false);
  Frames(1);
  EXPECT_EQ(EventsOf("Pause(false)"), live);

  EXPECT_FALSE(World().QuitRequested());
  backend_.QueueQuit();
  Frames(1);
  EXPECT_EQ(EventsOf("Quit"), live);
  EXPECT_TRUE(World().QuitRequested());
}

// The flag comes from the scene data, so it is set before OnCreate runs. The object is then
// inactive by the time OnEnable would follow, and that hook is held back until the next
// activation.
TEST_F(CreationTest, ComponentThatDeactivatesItsObjectInOnCreateIsNotEnabled) {
  AddScene("Shy",
           R"({"objects": [{"name": "Shy", "components": [{"type": "Recorder", "deactivateOnCreate": true}]}]})");
  Scene& scene = LoadNow("Shy");
  EXPECT_EQ(EventLog(), (Events{"Shy:OnCreate"}));
  EXPECT_FALSE(At(scene, "Shy").ActiveSelf());

  Frames(1);
  EXPECT_EQ(CountEvents("Shy:OnUpdate"), 0u);

  EventLog().clear();
  At(scene, "Shy").SetActive(true);
  EXPECT_EQ(EventLog(), (Events{"Shy:OnEnable"}));
}

TEST_F(CreationTest, ComponentAddedToAnInactiveObjectDeactivatingOnCreateIsNotEnabled) {
  GameObject& go = GameObject::Create("Late");
  // On an inactive object AddComponent runs no hook, which leaves time to set the flag before
  // OnCreate.
  go.SetActive(false);
  go.AddComponent<Recorder>().deactivateOnCreate = true;
  EXPECT_TRUE(EventLog().empty());
  go.SetActive(true);
  EXPECT_EQ(EventLog(), (Events{"Late:OnCreate"}));
  // OnCreate switched the object off again inside SetActive(true), so it is inactive when the call
  // returns.
  EXPECT_FALSE(go.ActiveSelf());
}

TEST_F(CreationTest, AddComponentOnAnActiveObjectCreatesAndEnablesInsideTheCall) {
  GameObject& go = GameObject::Create("Runtime");
  go.AddComponent<Recorder>();
  EXPECT_EQ(EventLog(), (Events{"Runtime:OnCreate", "Runtime:OnEnable"}));
  EventLog().clear();
  Frames(2);
  // The whole log is compared, so a repeated first-frame step or an extra OnEnable would fail
  // here.
  EXPECT_EQ(EventLog(), (Events{"Runtime:OnFirstFrame", "Runtime:OnUpdate", "Runtime:OnUpdate"}));
}

}  // namespace
