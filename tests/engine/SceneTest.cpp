// Scene loading and unloading: when requests complete, what SceneLoaded sees,
// and what survives.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Logger.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
// Track sits below Music, not at the top level, so an expectation on Track also covers objects
// nested under a root.
constexpr const char* kBoard = R"({"objects": [
  {"name": "BoardManager", "components": [{"type": "Manager"}]},
  {"name": "Tile", "components": [{"type": "Recorder"}]},
  {"name": "Music", "components": [{"type": "Recorder"}], "children": [
    {"name": "Track", "components": [{"type": "Recorder"}]}]}
]})";
constexpr const char* kBigBoard = R"({"objects": [
  {"name": "BigManager", "components": [{"type": "Manager"}]}
]})";
// The only Manager here sits on an inactive object, so a loaded Menu gives FindFirst<Manager>
// nothing to find.
constexpr const char* kMenu = R"({"objects": [
  {"name": "MenuRoot", "components": [{"type": "Recorder"}]},
  {"name": "ParkedManager", "active": false, "components": [{"type": "Manager"}]}
]})";

// Registers three scenes by name before each test but loads none, so every test starts its own
// requests. Tests that need another scene add it themselves.
class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AddScene("Board", kBoard);
    AddScene("BigBoard", kBigBoard);
    AddScene("Menu", kMenu);
  }
  // Counts matches, each comparison adding 0 or 1, because a lookup by name cannot tell one loaded
  // scene from two that share the name.
  size_t LoadedNamed(const std::string& name) const {
    size_t n = 0;
    for (Scene* s : World().LoadedScenes()) n += s->Name() == name;
    return n;
  }
};

// Asked for between frames, from a per-frame step or from inside the loaded
// notification: a load completes in the next frame, never in its request's.
TEST_F(SceneTest, AsyncLoadCompletesInTheFrameAfterItsRequestWhereverItIsAsked) {
  std::vector<std::pair<std::string, int64_t>> loadedIn;
  // Asking for Menu while Board is being reported covers a request made in the middle of the step
  // that completes loads. Board is reported in frame 4, so Menu must wait for frame 5.
  World().SceneLoaded().Subscribe([&](Scene& s) {
    loadedIn.emplace_back(s.Name(), Time::FrameCount());
    if (s.Name() == "Board") World().LoadSceneAsync("Menu");
  });
  Recorder& requester = GameObject::Create("Requester").AddComponent<Recorder>();
  // Runs in every frame but acts only in frame 3, then clears itself. The request therefore comes
  // from inside a frame's update step, and Board is due in frame 4.
  requester.onUpdate = [](Recorder& self) {
    if (Time::FrameCount() != 3) return;
    World().LoadSceneAsync("Board");
    self.onUpdate = nullptr;
  };
  World().LoadSceneAsync("BigBoard");
  // The request alone must neither create the scene nor any of its objects; that is left to the
  // next frame.
  EXPECT_EQ(World().FindScene("BigBoard"), nullptr);
  EXPECT_EQ(CountEvents("BigManager:OnCreate"), 0u);
  Frames(1);
  EXPECT_NE(World().FindScene("BigBoard"), nullptr);
  EXPECT_EQ(CountEvents("BigManager:OnEnable"), 1u);
  // These two frames end with frame 3, the one in which Requester asks for Board, so Board must
  // still be absent here.
  Frames(2);
  EXPECT_EQ(World().FindScene("Board"), nullptr);
  Frames(1);
  EXPECT_NE(World().FindScene("Board"), nullptr);
  EXPECT_EQ(World().FindScene("Menu"), nullptr);
  Frames(1);
  EXPECT_NE(World().FindScene("Menu"), nullptr);
  EXPECT_EQ(loadedIn, (std::vector<std::pair<std::string, int64_t>>{{"BigBoard", 1}, {"Board", 4}, {"Menu", 5}}));
}

// The backend hears once of each frame that loaded or unloaded scenes, and of
// no other: the window backend hands the memory they freed back then.
TEST_F(SceneTest, TheBackendHearsOfEachFrameThatChangedScenes) {
  // Counts the calls to ScenesChanged and otherwise behaves as the headless backend does.
  struct Counting : Engine::HeadlessBackend {
    int changes = 0;
    void ScenesChanged() override { ++changes; }
  } counting;
  World().SetBackend(&counting);
  // RunFrames takes the backend to drive, so this test hands it the counting one for each run of
  // frames.
  const auto frames = [&](int n) { Engine::RunFrames(counting, n); };
  World().LoadSceneAsync("Board");
  World().LoadSceneAsync("Menu");
  // Both loads complete in the first of the three frames. The two idle frames after it must not
  // add to the count.
  frames(3);
  EXPECT_EQ(counting.changes, 1) << "two loads in one frame";
  World().UnloadSceneAsync("Board");
  frames(2);
  EXPECT_EQ(counting.changes, 2);
  World().LoadSceneAsync("Missing");
  frames(1);
  EXPECT_EQ(counting.changes, 3) << "a failed load may have freed what it built";
  // The world was given the address of a local variable, so the fixture's backend has to be put
  // back before counting goes out of scope.
  World().SetBackend(&backend_);
}

// A pending scene is known by name, but its contents come only with Arrive. Late is asked for
// before Board and still reported after it, so requests do not queue behind one another.
TEST_F(SceneTest, AnAsyncLoadWaitsForItsAssetAndAnUnloadMayCancelIt) {
  AddPendingScene("Late", R"({"objects": [{"name": "LateManager", "components": [{"type": "Manager"}]}]})");
  std::vector<std::string> loaded;
  World().SceneLoaded().Subscribe([&](Scene& s) { loaded.push_back(s.Name()); });
  World().LoadSceneAsync("Late");
  World().LoadSceneAsync("Board");
  Frames(3);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Board"})) << "a pending scene holds up only itself";
  EXPECT_EQ(World().FindScene("Late"), nullptr);
  Arrive("Late");
  Frames(1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Board", "Late"}));
  EXPECT_EQ(CountEvents("LateManager:OnEnable"), 1u);

  AddPendingScene("Later", R"({"objects": [{"name": "LaterManager", "components": [{"type": "Manager"}]}]})");
  World().LoadSceneAsync("Later");
  // Two frames pass with the request still waiting, so the unload must find a load that earlier
  // frames already left pending, not just one asked for in the same gap between frames.
  Frames(2);
  World().UnloadSceneAsync("Later");  // the player went elsewhere before it arrived
  Arrive("Later");
  Frames(2);
  EXPECT_EQ(World().FindScene("Later"), nullptr);
  EXPECT_EQ(CountEvents("LaterManager:OnCreate"), 0u);
}

TEST_F(SceneTest, SceneLoadedFiresAfterTheObjectsAreCreatedAndEnabled) {
  std::vector<std::string> logAtSignal;
  Manager* found = nullptr;
  std::string sceneName;
  World().SceneLoaded().Subscribe([&](Scene& s) {
    // The log is copied inside the handler because the rest of the frame goes on adding to it.
    // Read after Frames(1), it could no longer show what had happened by the time of the signal.
    logAtSignal = EventLog();
    found = World().FindFirst<Manager>();
    sceneName = s.Name();
  });
  World().LoadSceneAsync("Board");
  Frames(1);
  EXPECT_EQ(sceneName, "Board");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetGameObject().Name(), "BoardManager");
  for (const std::string e : {"BoardManager:OnCreate", "BoardManager:OnEnable", "Tile:OnEnable", "Track:OnEnable"})
    EXPECT_NE(std::find(logAtSignal.begin(), logAtSignal.end(), e), logAtSignal.end()) << e;
  // At the signal no object may have had its first frame yet, so a handler can still set up the
  // new objects before they start.
  EXPECT_EQ(std::count_if(logAtSignal.begin(), logAtSignal.end(),
                          [](const std::string& e) { return e.ends_with(":OnFirstFrame"); }),
            0);
}

TEST_F(SceneTest, HandlerMayUnsubscribeItselfWhileItRuns) {
  int once = 0, every = 0;
  SubscriptionToken token = 0;
  // The token is captured by reference, since Subscribe returns it only after the handler has been
  // built. The handler reads it later, when a scene is reported.
  token = World().SceneLoaded().Subscribe([&](Scene&) {
    ++once;
    World().SceneLoaded().Unsubscribe(token);
  });
  // Subscribed after the handler that removes itself, so a removal that upset the running
  // notification would show here as a missed call. It must hear both loads, while the first
  // handler hears one.
  World().SceneLoaded().Subscribe([&](Scene&) { ++every; });
  World().LoadSceneAsync("Board");
  Frames(1);
  World().LoadSceneAsync("Menu");
  Frames(1);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(every, 2);
  EXPECT_EQ(World().SceneLoaded().Count(), 1u);
}

// One swap away from Board: the scene loaded next, and the name of the object its manager sits on.
struct SwapCase {
  const char* name;
  const char* next;
  const char* expectedManager;
};

class SceneSwapTest : public SceneTest, public ::testing::WithParamInterface<SwapCase> {};

// The game swaps boards this way: the old board's manager must be gone when
// the new board is reported.
TEST_P(SceneSwapTest, UnloadAskedBeforeALoadCompletesBeforeTheLoadIsReported) {
  World().LoadSceneAsync("Board");
  Frames(2);
  // The id is copied as a number because the scene itself is gone by the time it is compared. For
  // a board swapped with itself, it is what tells the new scene from the old one.
  const int oldSceneId = World().FindScene("Board")->Id();
  Handle<Manager> oldManager(World().FindFirst<Manager>());
  ASSERT_TRUE(oldManager);

  int reports = 0;
  bool oldGoneWhenReported = false;
  std::string managerSeen, managerScene;
  World().SceneLoaded().Subscribe([&](Scene& s) {
    ++reports;
    // Judged inside the handler: after the frame the old manager would be gone whichever order the
    // unload and the load had run in.
    oldGoneWhenReported = !oldManager && CountEvents("BoardManager:OnDestroy") == 1;
    if (Manager* m = World().FindFirst<Manager>()) {
      managerSeen = m->GetGameObject().Name();
      managerScene = m->GetGameObject().GetScene() == &s ? s.Name() : "another scene";
    }
  });
  // When the next scene is also Board, the unload must apply to the loaded one and leave the later
  // load request alone.
  World().UnloadSceneAsync("Board");
  World().LoadSceneAsync(GetParam().next);
  Frames(1);

  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(oldGoneWhenReported);
  EXPECT_EQ(managerSeen, GetParam().expectedManager);
  EXPECT_EQ(managerScene, GetParam().next);
  EXPECT_EQ(LoadedNamed("Board"), std::string(GetParam().next) == "Board" ? 1u : 0u);
  ASSERT_NE(World().FindScene(GetParam().next), nullptr);
  EXPECT_NE(World().FindScene(GetParam().next)->Id(), oldSceneId);
}

// The second case loads the same name again, where a mix-up of old and new scene would not show in
// the names.
INSTANTIATE_TEST_SUITE_P(Boards, SceneSwapTest,
                         ::testing::Values(SwapCase{"AnotherLayout", "BigBoard", "BigManager"},
                                           SwapCase{"SameLayoutAgain", "Board", "BoardManager"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, UnloadDestroysTheScenesObjectsInThatFrame) {
  World().LoadSceneAsync("Board");
  Frames(1);
  Handle<GameObject> tile(World().FindScene("Board")->FindRoot("Tile"));
  World().UnloadSceneAsync("Board");
  // The unload request destroys nothing by itself; the tile lives until the next frame carries the
  // request out.
  EXPECT_TRUE(tile);
  Frames(1);
  EXPECT_FALSE(tile);
  EXPECT_EQ(World().FindScene("Board"), nullptr);
  EXPECT_EQ(CountEvents("Tile:OnDisable"), 1u);
  EXPECT_EQ(CountEvents("Tile:OnDestroy"), 1u);
}

TEST_F(SceneTest, DontDestroyOnLoadObjectsSurviveUnloads) {
  AddScene("Intro", R"({"objects": [{"name": "Keep", "components": [{"type": "Recorder"}], "children": [
    {"name": "KeepChild", "components": [{"type": "Recorder"}]}]}]})");
  World().LoadSceneAsync("Intro");
  World().LoadSceneAsync("Board");
  Frames(1);
  Handle<GameObject> keep(World().FindScene("Intro")->FindRoot("Keep"));
  Handle<GameObject> child(keep->FindChild("KeepChild"));
  DontDestroyOnLoad(*child);  // a child takes its whole root along

  World().UnloadSceneAsync("Intro");
  Frames(1);
  World().UnloadSceneAsync("Board");
  World().LoadSceneAsync("Board");
  // Cleared just before the last frame, so the counts below cover that frame alone. That Keep also
  // outlived the unload of Intro is shown by the handles.
  EventLog().clear();
  Frames(1);

  ASSERT_TRUE(keep);
  ASSERT_TRUE(child);
  EXPECT_EQ(keep->GetScene(), &World().PersistentScene());
  EXPECT_EQ(child->GetScene(), &World().PersistentScene());
  EXPECT_EQ(CountEvents("Keep:OnDestroy") + CountEvents("KeepChild:OnDestroy"), 0u);
  // Exactly one update in the frame: moving to the persistent scene must neither drop the objects
  // from the update nor list them twice.
  EXPECT_EQ(CountEvents("Keep:OnUpdate"), 1u);
  EXPECT_EQ(CountEvents("KeepChild:OnUpdate"), 1u);
}

TEST_F(SceneTest, FindFirstSkipsInactiveObjectsAndSearchesEveryScene) {
  World().LoadSceneAsync("Menu");
  Frames(1);
  EXPECT_EQ(World().FindFirst<Manager>(), nullptr) << "the menu's manager sits on an inactive object";

  GameObject& keeper = GameObject::Create("Keeper");
  keeper.AddComponent<Manager>();
  DontDestroyOnLoad(keeper);
  ASSERT_NE(World().FindFirst<Manager>(), nullptr);
  EXPECT_EQ(World().FindFirst<Manager>()->GetGameObject().Name(), "Keeper");

  World().LoadSceneAsync("Board");
  Frames(1);
  EXPECT_EQ(World().FindFirst<Manager>()->GetGameObject().Name(), "BoardManager")
      << "loaded scenes come before the persistent one";

  // Destroys the component, not its object. Once the frame has run, the search finds no manager in
  // Board and falls back to the persistent scene.
  Destroy(World().FindFirst<Manager>());
  Frames(1);
  EXPECT_EQ(World().FindFirst<Manager>()->GetGameObject().Name(), "Keeper");
}

// Both requests are made before any frame runs, so the load is dropped before it has begun, and no
// handler hears of it.
TEST_F(SceneTest, UnloadingAPendingLoadCancelsIt) {
  int reports = 0;
  World().SceneLoaded().Subscribe([&](Scene&) { ++reports; });
  World().LoadSceneAsync("Menu");
  World().UnloadSceneAsync("Menu");
  Frames(2);
  EXPECT_EQ(World().FindScene("Menu"), nullptr);
  EXPECT_EQ(reports, 0);
}

TEST_F(SceneTest, FailedLoadsAreLoggedAndNotReported) {
  // The text is valid JSON but names a component type that does not exist, so the load fails while
  // building objects, not while parsing.
  AddScene("Broken", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  int reports = 0;
  World().SceneLoaded().Subscribe([&](Scene&) { ++reports; });
  std::vector<std::string> failures;
  World().SceneLoadFailed().Subscribe(
      [&](const std::string& name, const std::string& error) { failures.push_back(name + ": " + error); });
  LogCapture log;
  World().LoadSceneAsync("Broken");
  World().LoadSceneAsync("Missing");
  World().UnloadSceneAsync("NeverLoaded");
  Frames(1);
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(log.Contains("Broken.json")) << "the failed file is named";
  EXPECT_TRUE(log.Contains("unknown component type 'Nope'"));
  EXPECT_TRUE(log.Contains("Missing"));
  EXPECT_TRUE(log.Contains("NeverLoaded"));
  EXPECT_TRUE(World().LoadedScenes().empty());
  // The two failed loads reach a listener with their reasons (an unload of nothing is no failure).
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("Broken: "), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("unknown component type 'Nope'"), std::string::npos) << failures[0];
  // A result of 0 from rfind with start 0 means the text begins with "Missing: ".
  EXPECT_EQ(failures[1].rfind("Missing: ", 0), 0u) << failures[1];

  std::string error;
  // The immediate load returns false and hands the reason back through error, again naming the
  // file.
  EXPECT_FALSE(World().LoadSceneNow("Broken", error));
  EXPECT_NE(error.find("Broken.json"), std::string::npos) << error;
}

}  // namespace
