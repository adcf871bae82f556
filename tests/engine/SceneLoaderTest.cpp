// Scene files: what they build, and the message each kind of fault gives.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "EngineFixture.h"
#include "engine/Physics.h"
#include "engine/Widgets.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
// Builds scenes from JSON text and checks the objects, links and events that result, or the
// wording of the error. Most tests hand their text straight to `BuildSceneFromJson` through
// `Build`, which fills the fixture's own scene; the others load by name through the world, where
// components also get their create and enable calls. The `Recorder` component writes such calls to
// a shared event log, so the order of entries is part of what is tested. Faults are held in a
// table in which each row pairs one bad scene with the text its message must contain.
class SceneLoaderTest : public EngineTest {
 protected:
  // Builds into a scene that is not loaded yet, as the world does.
  bool Build(const std::string& text, std::string& error) {
    // The file name is a label for messages here; the content comes from `text`.
    return BuildSceneFromJson("level.json", text, scene_, error);
  }

  TestAssets assets_;
  Scene scene_{"level", 99};
};

// Compares each component with an absolute tolerance of 0.0001, because rotations in floats leave
// tiny remainders where exact zeros are expected.
bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// A row passes when the message contains every entry of `mentions`, in whatever order. Rows whose
// fault lies inside a prefab replace the default `file`, since the message must then start with
// the prefab's path and not the scene's.
struct BadScene {
  const char* name;
  const char* json;
  std::vector<std::string> mentions;
  const char* file = "level.json";  // the file the message must name
};

// gtest finds this by argument lookup and uses it in reports; without it a failing row would be
// printed as raw bytes.
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from gtest's `Test`, so the parameter comes through
// `WithParamInterface`; `TestWithParam` would bring in a second `Test` base.
class BadSceneTest : public SceneLoaderTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, FailsWithAMessageNamingTheFileAndThePlace) {
  const BadScene& c = GetParam();
  std::string error;
  // Starts as true so that a build that throws, and so never assigns it, also fails the check for
  // false.
  bool ok = true;
  EXPECT_NO_THROW(ok = Build(c.json, error));
  EXPECT_FALSE(ok);
  // `rfind` with position 0 can match at the very start and nowhere else, so a file name later in
  // the message does not count.
  EXPECT_EQ(error.rfind(c.file, 0), 0u) << "the message starts with the file: " << error;
  for (const std::string& m : c.mentions)
    EXPECT_NE(error.find(m), std::string::npos) << "missing '" << m << "' in: " << error;
}

// Places are written as paths with indexes from zero: a short vector in the first child of the
// first object is at `objects[0].children[0].position`. Inside a prefab the path starts at
// `object`, as a prefab holds a single one. The misspelled keys and names, such as 'nmae' and
// 'Idel', are the faults under test; correcting them would make those scenes valid. Keep one fault
// per row, or the message may be about another one.
const BadScene kBadScenes[] = {
    {"InvalidJson", R"({"objects": [)", {"not valid JSON"}},
    {"RootWithoutObjects", R"([1, 2])", {"(root)", "expected {\"objects\""}},
    {"UnknownRootKey", R"({"objects": [], "extra": 1})", {"(root)", "unknown key 'extra'"}},
    {"UnknownObjectKey", R"({"objects": [{"nmae": "A"}]})", {"objects[0]", "unknown key 'nmae'"}},
    {"ActiveNotABool", R"({"objects": [{"name": "A", "active": "yes"}]})", {"objects[0].active"}},
    {"ShortVector",
     R"({"objects": [{"name": "A", "children": [{"position": [1, 2]}]}]})",
     {"objects[0].children[0].position", "[x, y, z]"}},
    {"ComponentWithoutType",
     R"({"objects": [{"components": [{"size": [1, 1, 1]}]}]})",
     {"objects[0].components[0]", "\"type\""}},
    {"UnknownComponentType",
     R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     {"objects[0].components[0].type", "unknown component type 'Nope'"}},
    {"StringWhereAnIntegerBelongs",
     R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "sortOrder": "high"}]}]})",
     {"objects[0].components[0]", "sortOrder", "expected an integer, found string"}},
    {"FractionWhereAnIntegerBelongs",
     R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "sortOrder": 1.5}]}]})",
     {"sortOrder", "expected an integer"}},
    {"UnknownEnumName",
     R"({"objects": [{"name": "UI", "components": [{"type": "Image", "shape": "Star"}]}]})",
     {"shape", "Panel, Ring"}},
    {"ZeroReferenceResolution",
     R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "referenceResolution": [0, 1920]}]}]})",
     {"objects[0].components[0]", "referenceResolution", "positive"}},
    {"MatchOutOfRange",
     R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "match": 2}]}]})",
     {"match", "from 0 to 1"}},
    {"CameraWithoutFieldOfView",
     R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 0}]}]})",
     {"fieldOfView", "between 0 and 180"}},
    {"CameraNearBeyondFar",
     R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "near": 10, "far": 5}]}]})",
     {"near", "0 < near < far"}},
    {"UnknownField",
     R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "fov": 60}]}]})",
     {"objects[0].components[0]", "unknown field 'fov' for Camera"}},
    {"UnknownFieldAfterManyKnownOnes",  // past the fields a reader keeps inline
     R"({"objects": [{"name": "UI", "components": [{"type": "Image", "color": "#ffffff", "raycastTarget": false,
          "shape": "Ring", "fillAmount": 0.5, "cornerRadius": 2, "outline": 1, "outlineColor": [0, 0, 0],
          "ringThickness": 3, "zoom": 2}]}]})",
     {"objects[0].components[0]", "unknown field 'zoom' for Image"}},
    {"MissingRequiredChild",
     R"({"objects": [{"name": "Panel", "components": [{"type": "Recorder", "requireChild": "Label"}],
                      "children": [{"name": "Other"}]}]})",
     {"objects[0].components[0]", "'Panel'", "required child 'Label'"}},
    {"BadObjectPath",
     R"({"objects": [{"name": "UI", "children": [
          {"name": "T", "components": [{"type": "Toggle", "checkmark": "UI/Nowhere"}]}]}]})",
     {"objects[0].children[0].components[0].checkmark", "no object at path 'UI/Nowhere'"}},
    {"PathToAnObjectWithoutTheComponent",
     R"({"objects": [{"name": "UI", "children": [
          {"name": "T", "components": [{"type": "Toggle", "group": "UI"}]}]}]})",
     {"components[0].group", "'UI' lacks the expected component"}},
    {"ConnectionToAnUnknownMethod",
     R"({"objects": [{"name": "UI", "components": [{"type": "Recorder"},
          {"type": "Button", "onClick": [{"target": "UI", "component": "Recorder", "method": "Nope"}]}]}]})",
     {"objects[0].components[1]", "onClick[0]", "no method 'Nope'"}},
    {"ConnectionToAnObjectWithoutTheComponent",
     R"({"objects": [{"name": "UI", "components": [
          {"type": "Button", "onClick": [{"target": "UI", "component": "Recorder", "method": "Ping"}]}]}]})",
     {"onClick[0]", "lacks the expected component"}},
    {"ConnectionArgNotAnInteger",
     R"({"objects": [{"name": "UI", "components": [{"type": "Recorder"},
          {"type": "Button", "onClick": [{"target": "UI", "component": "Recorder", "method": "Mark", "arg": "1"}]}]}]})",
     {"onClick[0]", "arg must be an integer"}},
    {"UnknownPrefab", R"({"objects": [{"prefab": "nope"}]})", {"objects[0].prefab", "prefabs/nope.json", "not found"}},
    {"PrefabWithoutItsObject", R"({"objects": [{"prefab": "notaprefab"}]})", {"objects[0].prefab", "not valid"}},
    {"FaultInsideAPrefab",
     R"({"objects": [{"prefab": "broken"}]})",
     {"object.components[0]", "size"},
     "prefabs/broken.json"},
    {"BadPathInsideAPrefab",
     R"({"objects": [{"prefab": "badref"}]})",
     {"object.components[0].checkmark", "no object at path 'Nowhere'"},
     "prefabs/badref.json"},
    {"PrefabThatUsesItself", R"({"objects": [{"prefab": "loop"}]})", {"nest too deeply"}, "prefabs/loop.json"},
    {"AnimatorStateFlagOfTheWrongType",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator",
          "states": [{"name": "Idle", "loop": "yes"}]}]}]})",
     {"objects[0].components[0]", "states[0].loop"}},
    {"AnimatorNextStateNotAName",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator",
          "states": [{"name": "Idle", "next": 3}]}]}]})",
     {"states[0].next"}},
    {"AnimatorClipNotAName",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator",
          "states": [{"name": "Idle", "clip": 7}]}]}]})",
     {"states[0].clip"}},
    {"AnimatorUnknownStateKey",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator",
          "states": [{"name": "Idle", "lenght": 2}]}]}]})",
     {"states[0]", "unknown key 'lenght'"}},
    {"AnimatorNextStateMissing",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator",
          "states": [{"name": "Idle", "next": "Idel"}]}]}]})",
     {"states[0].next", "no state named 'Idel'"}},
    {"AnimatorTransitionToAMissingState",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator",
          "states": [{"name": "Idle", "transitions": {"Go": "Run"}}]}]}]})",
     {"states[0].transitions.Go", "no state named 'Run'"}},
    {"AnimatorUnknownDefaultState",
     R"({"objects": [{"name": "Fig", "components": [{"type": "Animator", "defaultState": "Run",
          "states": [{"name": "Idle"}]}]}]})",
     {"defaultState", "no state named 'Run'"}},
};

// The row's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, BadSceneTest, ::testing::ValuesIn(kBadScenes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLoaderTest, BuildsTheHierarchyWithItsPosesTagsAndActiveFlags) {
  std::string error;
  ASSERT_TRUE(Build(R"({"objects": [
    {"name": "Board", "tag": "Grid", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "children": [{"name": "Cell", "position": [1, 0, 0], "active": false,
                   "components": [{"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 2, 1]}]}]},
    {"name": "Second"}
  ]})",
                    error))
      << error;
  // Two and not three: Cell is a child and must not be counted among the roots.
  ASSERT_EQ(scene_.RootCount(), 2u);
  GameObject& board = At(scene_, "Board");
  GameObject& cell = At(scene_, "Board/Cell");
  EXPECT_TRUE(board.CompareTag("Grid"));
  // Cell gives no tag in the file and does not take over its parent's, so it has the default one.
  EXPECT_TRUE(cell.CompareTag("Untagged"));
  EXPECT_FALSE(cell.ActiveSelf());
  // Cell's local (1, 0, 0) is scaled to (2, 0, 0), turned about y to (0, 0, -2) and moved by (1,
  // 2, 3), which gives (1, 2, 1). Another order of these steps would give another point.
  EXPECT_TRUE(Near(cell.GetTransform().Position(), {1.0f, 2.0f, 1.0f})) << "rotated 90 degrees about y, scaled by 2";
  // `Size` returns the size as written in the file; Board's scale of 2 is not mixed into it.
  EXPECT_TRUE(Near(cell.GetComponent<BoxCollider>()->Size(), {1.0f, 2.0f, 1.0f}));
  // Roots keep the order of the file. The addresses are compared, so this must be the same object
  // and not an equal one.
  EXPECT_EQ(&scene_.GetRoot(1), &At(scene_, "Second"));
}

TEST_F(SceneLoaderTest, ReferencesAndEventLinksBindToTheirTargets) {
  std::string error;
  ASSERT_TRUE(Build(R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "UI", "components": [{"type": "ToggleGroup"}], "children": [
      {"name": "Mark"},
      {"name": "Choice", "components": [{"type": "Toggle", "group": "UI", "checkmark": "UI/Mark",
        "onValueChanged": [{"target": "Target", "component": "Recorder", "method": "Mark", "arg": 4}]}]},
      {"name": "Go", "components": [{"type": "Button",
        "onClick": [{"target": "Target", "component": "Recorder", "method": "Ping"},
                    {"target": "Target", "component": "Recorder", "method": "Mark", "arg": 2}]}]}]}
  ]})",
                    error))
      << error;
  Toggle& toggle = On<Toggle>(scene_, "UI/Choice");
  // The file names an object, "UI", but the field needs a component, so the reader has to fetch
  // the `ToggleGroup` from that object. Here it is also the toggle's own parent.
  EXPECT_EQ(toggle.Group(), At(scene_, "UI").GetComponent<ToggleGroup>());
  On<Button>(scene_, "UI/Go").Press();
  toggle.SetIsOn(true);
  // The two button links run in the order they are listed, each with its own argument. The toggle
  // passes the 4 from the file, not its new on or off value. The log has no other entries, so
  // binding the links calls nothing.
  EXPECT_EQ(EventLog(), (std::vector<std::string>{"Target:Ping", "Target:Mark(2)", "Target:Mark(4)"}));
  // Turning the toggle on must leave its checkmark object showing, which proves that the path
  // "UI/Mark" was bound.
  EXPECT_TRUE(At(scene_, "UI/Mark").ActiveSelf());
}

TEST_F(SceneLoaderTest, PrefabInstancesTakeTheSceneOverrides) {
  std::string error;
  ASSERT_TRUE(Build(R"({"objects": [
    {"prefab": "crate", "name": "Left", "position": [-5, 0, 0],
     "components": [{"type": "Recorder"}], "children": [{"name": "Sticker"}]},
    {"prefab": "crate"}
  ]})",
                    error))
      << error;
  GameObject& left = At(scene_, "Left");
  // The second instance gives no name, so it is found under the one from the prefab.
  GameObject& plain = At(scene_, "Crate");
  EXPECT_TRUE(Near(left.GetTransform().LocalPosition(), {-5.0f, 0.0f, 0.0f}));
  // The untouched instance keeps the prefab's position, so the override on the first one did not
  // leak into the shared source.
  EXPECT_TRUE(Near(plain.GetTransform().LocalPosition(), {1.0f, 2.0f, 3.0f}));
  // What the scene does not override must be the same on both: tag, scale, collider and the child
  // from the prefab.
  for (GameObject* go : {&left, &plain}) {
    EXPECT_TRUE(go->CompareTag("Box"));
    EXPECT_TRUE(Near(go->GetTransform().LocalScale(), glm::vec3(2.0f)));
    // An ASSERT, because the next line follows this pointer.
    ASSERT_NE(go->GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(Near(go->GetComponent<BoxCollider>()->Size(), {1.0f, 0.5f, 1.0f}));
    EXPECT_NE(go->FindChild("Lid"), nullptr);
  }
  // Components and children listed in the scene are added to the prefab's own rather than
  // replacing them, and just on the instance that lists them, as the checks on `plain` show.
  EXPECT_NE(left.GetComponent<Recorder>(), nullptr);
  EXPECT_NE(left.FindChild("Sticker"), nullptr);
  EXPECT_EQ(plain.GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(plain.FindChild("Sticker"), nullptr);
}

// A prefab's hidden part marked "childrenWhenShown" gets its children when
// first shown, built and created as at load; the first instance is built
// whole (which checks the list), and a list that needs the scene to resolve
// is always built at once.
TEST_F(SceneLoaderTest, APrefabsHiddenPartIsBuiltWhenFirstShown) {
  // The three instances play different parts: First is built whole, Second is shown during the
  // test, and Third stays hidden to show that it is not affected.
  AddScene("lanterns", R"({"objects": [{"prefab": "lantern", "name": "First"}, {"prefab": "lantern", "name": "Second"},
                                       {"prefab": "lantern", "name": "Third"}]})");
  Scene& scene = LoadNow("lanterns");
  EXPECT_NE(At(scene, "First").FindChild("Glow/Flame"), nullptr);
  GameObject& glow = *At(scene, "Second").FindChild("Glow");
  // An empty child list alone could also mean that the children were lost; the next check tells
  // that they are still to come.
  EXPECT_EQ(glow.GetTransform().ChildCount(), 0u);
  EXPECT_TRUE(glow.HasLaterChildren());
  for (const char* name : {"First", "Second", "Third"})
    EXPECT_NE(At(scene, name).FindChild("Hook/Ring/Pin"), nullptr) << name << ": its list needs the scene";

  // Loading has already logged events, so the log is emptied to leave just what showing the part
  // causes.
  EventLog().clear();
  glow.SetActive(true);
  GameObject* flame = glow.FindChild("Flame");
  ASSERT_NE(flame, nullptr);
  // The late child goes through the same steps as one built at load, created first and then
  // enabled, and all of it within the `SetActive` call.
  EXPECT_EQ(EventLog(), (std::vector<std::string>{"Flame:OnCreate", "Flame:OnEnable"}));
  // Flame must hang below its own lantern: its world position is that of Second plus one unit up.
  EXPECT_TRUE(
      Near(flame->GetTransform().Position(), At(scene, "Second").GetTransform().Position() + glm::vec3(0, 1, 0)));
  EXPECT_FALSE(glow.HasLaterChildren());
  // Hiding and showing again must not run the list a second time, which would leave two children.
  glow.SetActive(false);
  glow.SetActive(true);
  EXPECT_EQ(glow.GetTransform().ChildCount(), 1u) << "built once";
  EXPECT_EQ(At(scene, "Third").FindChild("Glow/Flame"), nullptr) << "each instance on its own";
}

TEST_F(SceneLoaderTest, AssetScenesLoadFromTheAssetsFolder) {
  // From here the world builds scenes by name from asset files. The error checked at the end shows
  // the mapping: "missing" is looked for at `scenes/missing.json`.
  World().SetSceneBuilder(AssetSceneBuilder());
  std::string error;
  ASSERT_TRUE(World().LoadSceneNow("arena", error)) << error;
  Scene* arena = World().FindScene("arena");
  ASSERT_NE(arena, nullptr);
  EXPECT_NE(arena->FindRoot("Floor"), nullptr);
  EXPECT_NE(arena->FindRoot("Spare"), nullptr);

  EXPECT_FALSE(World().LoadSceneNow("missing", error));
  EXPECT_NE(error.find("scenes/missing.json"), std::string::npos) << error;
}

TEST_F(SceneLoaderTest, AScenesFilesParsedAheadAFileAStepBuildAsReadAtOnce) {
  World().SetSceneBuilder(AssetSceneBuilder());
  // The result says whether work is left. Arena needs two files, so the first call returns true
  // and the second, which takes the last file, already returns false. Further calls do nothing and
  // return false.
  EXPECT_TRUE(ParseSceneAheadStep("arena")) << "the scene's file, its prefab left";
  EXPECT_FALSE(ParseSceneAheadStep("arena")) << "the prefab, nothing left";
  EXPECT_FALSE(ParseSceneAheadStep("arena"));
  std::string error;
  // After parsing ahead, the normal load must give the same scene, including what comes from the
  // prefab.
  ASSERT_TRUE(World().LoadSceneNow("arena", error)) << error;
  Scene* arena = World().FindScene("arena");
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(arena->FindRoot("Spare"), nullptr);
  EXPECT_NE(arena->FindRoot("Spare")->FindChild("Lid"), nullptr) << "the prefab's own children";

  // A broken prefab is left for the build to report, in the same words.
  std::string direct, ahead;
  // This load comes before any parsing ahead of the same scene, so its message is the one from a
  // plain read and can serve as the reference.
  EXPECT_FALSE(World().LoadSceneNow("brokenprefab", direct));
  // Ends only if a step that meets the broken prefab still counts it as done; otherwise the test
  // would hang here.
  while (ParseSceneAheadStep("brokenprefab")) {
  }
  EXPECT_FALSE(World().LoadSceneNow("brokenprefab", ahead));
  EXPECT_NE(direct.find("prefabs/broken.json"), std::string::npos) << direct;
  EXPECT_EQ(ahead, direct);
}

TEST_F(SceneLoaderTest, BuildingIntoALoadedSceneCreatesComponentsAfterTheirFieldsAreRead) {
  // A scene created by the world is already live, so building into it runs the create and enable
  // calls at once, unlike the fixture's own scene.
  Scene& scene = World().CreateScene("runtime");
  std::string error;
  ASSERT_TRUE(BuildSceneFromJson("runtime.json", R"({"objects": [
    {"name": "Shy", "components": [{"type": "Recorder", "deactivateOnCreate": true}]},
    {"name": "Parent", "components": [{"type": "Recorder", "label": "P"}], "children": [
      {"name": "Child", "components": [{"type": "Recorder", "label": "C"}]}]},
    {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}
  ]})",
                                 scene, error))
      << error;
  // The labels P and C appear instead of the object names, so fields are read before `OnCreate`.
  // Shy switches itself off in `OnCreate` and so gets no `OnEnable`. Off is inactive from the
  // start and gets neither. A parent is created and enabled before its child.
  EXPECT_EQ(EventLog(),
            (std::vector<std::string>{"Shy:OnCreate", "P:OnCreate", "P:OnEnable", "C:OnCreate", "C:OnEnable"}));
  EXPECT_FALSE(At(scene, "Shy").ActiveSelf());

  // The valid object comes first on purpose: it shows whether work done before the fault is
  // undone.
  EXPECT_FALSE(BuildSceneFromJson("broken.json", R"({"objects": [{"name": "Half", "components": [{"type": "Recorder"}]},
    {"name": "Bad", "components": [{"type": "Nope"}]}]})",
                                  scene, error));
  // The three roots are those of the first build; Half is gone although nothing was wrong with it.
  EXPECT_EQ(scene.RootCount(), 3u) << "a broken file adds nothing";
  // Half's component was never created either, so no `OnCreate` may run until the whole file has
  // been accepted.
  EXPECT_EQ(CountEvents("Half:OnCreate"), 0u);
}
}  // namespace
