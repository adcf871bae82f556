// Interface widgets: canvas scaling, rectangle layout, clicks and toggles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include "EngineFixture.h"
#include "engine/Widgets.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
using Events = std::vector<std::string>;

std::string Show(const Rect& r) {
  return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
         std::to_string(r.height) + "}";
}

::testing::AssertionResult SameRect(const Rect& actual, const Rect& expected) {
  // Positions are products of scales and anchors in float, so they are compared to a thousandth of
  // a unit and not for equality.
  const float tolerance = 1e-3f;
  if (std::abs(actual.x - expected.x) < tolerance && std::abs(actual.y - expected.y) < tolerance &&
      std::abs(actual.width - expected.width) < tolerance && std::abs(actual.height - expected.height) < tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Show(actual) << ", expected " << Show(expected);
}

class WidgetTest : public EngineTest {
 protected:
  // Loads at once, without running a frame, so a test can look at the layout straight away.
  Scene& Load(const std::string& json) {
    AddScene("UI", json);
    return LoadNow("UI");
  }
  // Down and up fall in separate frames, as with a normal tap. A test that wants both in one frame
  // queues them itself.
  void Press(glm::vec2 down, glm::vec2 up) {
    backend_.QueuePointer(PointerAction::Down, down);
    Frames(1);
    backend_.QueuePointer(PointerAction::Up, up);
    Frames(1);
  }
  // The last rectangle covers the whole screen, so no margin is cut off at any side.
  void SetScreen(int width, int height) { backend_.SetScreen({width, height, {0, 0, float(width), float(height)}}); }
};

// A screen size in pixels, the canvas's match value, and the scale factor that must come out.
struct ScaleCase {
  int width, height;
  float match;
  float expected;
};

class CanvasScaleTest : public WidgetTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, ScalesFromTheReferenceResolution) {
  const ScaleCase c = GetParam();
  SetScreen(c.width, c.height);
  Scene& scene = Load(R"({"objects": [{"name": "UI", "components": [
    {"type": "Canvas", "referenceResolution": [1080, 1920], "match": )" +
                      std::to_string(c.match) + "}]}]}");
  const Canvas& canvas = On<Canvas>(scene, "UI");
  EXPECT_NEAR(canvas.ScaleFactor(), c.expected, 1e-4f);
  // The size in canvas units is the screen divided by the scale: 540 pixels at scale 0.5 are 1080
  // units.
  EXPECT_NEAR(canvas.Size().x, c.width / c.expected, 1e-2f);
  EXPECT_NEAR(canvas.Size().y, c.height / c.expected, 1e-2f);
}

// For 1080 x 3840 the width ratio is 1 and the height ratio 2. Match 0 takes the width's, match 1
// the height's, and 0.5 gives 2^0.5 = 1.414, not the plain average of 1.5. In the first three
// cases both ratios agree, so match has no effect.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         ::testing::Values(ScaleCase{1080, 1920, 0.5f, 1.0f}, ScaleCase{540, 960, 0.5f, 0.5f},
                                           ScaleCase{1440, 2560, 0.5f, 4.0f / 3.0f}, ScaleCase{1080, 3840, 0.0f, 1.0f},
                                           ScaleCase{1080, 3840, 1.0f, 2.0f},
                                           ScaleCase{1080, 3840, 0.5f, 1.41421356f}));

// Half-size screen: the canvas is 1080 x 1920 units drawn at scale 0.5.
constexpr const char* kLayout = R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
  {"name": "Anchored", "components": [{"type": "RectTransform", "anchoredPosition": [100, 50], "sizeDelta": [200, 100]}]},
  {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
     "pivot": [1, 0], "anchoredPosition": [-20, 20], "sizeDelta": [300, 120]}]},
  {"name": "Stretched", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
     "offsetMin": [20, 40], "offsetMax": [-20, -40]}], "children": [
    {"name": "Band", "components": [{"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [1, 0.5],
       "sizeDelta": [-40, 200]}]}]},
  {"name": "Scaled", "scale": [2, 2, 1], "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}], "children": [
    {"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
       "sizeDelta": [0, 0]}]}]}
]}]})";

// The path of an object in kLayout and its expected rectangle in pixels, measured from the lower
// left corner.
struct RectCase {
  const char* path;
  Rect screen;
};

class ScreenRectTest : public WidgetTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ScreenRectTest, PlacesTheRectangleInScreenPixels) {
  SetScreen(540, 960);
  Scene& scene = Load(kLayout);
  EXPECT_TRUE(SameRect(On<RectTransform>(scene, GetParam().path).ScreenRect(), GetParam().screen));
}

// Corner, for example, is anchored at (1080, 0) and moved to (1060, 20). Its pivot is its own
// lower right corner, so it spans 760 to 1060 across, and halving gives {380, 10, 150, 60}. Scaled
// doubles 100 x 50 around the centre (540, 960) to {440, 910, 200, 100}, and Fill inherits that
// scale and ends up on the same pixels.
INSTANTIATE_TEST_SUITE_P(
    Layout, ScreenRectTest,
    ::testing::Values(RectCase{"UI/Anchored", {270, 480, 100, 50}}, RectCase{"UI/Corner", {380, 10, 150, 60}},
                      RectCase{"UI/Stretched", {10, 20, 520, 920}}, RectCase{"UI/Stretched/Band", {20, 430, 500, 100}},
                      RectCase{"UI/Scaled", {220, 455, 100, 50}}, RectCase{"UI/Scaled/Fill", {220, 455, 100, 50}}),
    [](const auto& info) {
      // GoogleTest allows no slashes in the name of a parameter, so "UI/Stretched/Band" becomes
      // "UIStretchedBand".
      std::string name = info.param.path;
      std::erase(name, '/');
      return name;
    });

TEST_F(WidgetTest, SetOffsetMaxMovesOnlyTheUpperRightCorner) {
  Scene& scene = Load(kLayout);
  RectTransform& stretched = On<RectTransform>(scene, "UI/Stretched");
  // In canvas units the upper right corner goes to (1080 - 100, 1920 - 200) = (980, 1720). The
  // lower left stays at (20, 40), which leaves 960 x 1680.
  stretched.SetOffsetMax({-100, -200});
  EXPECT_TRUE(SameRect(stretched.LocalRect(), {20, 40, 960, 1680}));
  EXPECT_EQ(stretched.OffsetMin(), glm::vec2(20, 40));
  EXPECT_EQ(stretched.OffsetMax(), glm::vec2(-100, -200));

  RectTransform& anchored = On<RectTransform>(scene, "UI/Anchored");
  // Both anchors are at the centre here, so the offsets count from (540, 960). The lower left
  // offset was (100, 50) less half the size, which is (0, 0), and the new offset therefore becomes
  // the size itself.
  anchored.SetOffsetMax({300, 100});
  EXPECT_EQ(anchored.OffsetMin(), glm::vec2(0, 0));
  EXPECT_EQ(anchored.SizeDelta(), glm::vec2(300, 100));
  EXPECT_TRUE(SameRect(anchored.LocalRect(), {540, 960, 300, 100}));
}

// Rectangles are kept between changes: each change below comes after every
// rectangle was asked for once, and must still move what depends on it.
class KeptRectTest;
// A change to the loaded layout, then the path to look up afterwards and the pixels expected
// there. The change receives the fixture so that it can use its helpers.
struct ChangeCase {
  const char* name;
  std::function<void(KeptRectTest&, Scene&)> change;
  const char* path;
  Rect screen;
};

// The helpers are protected in the base, and the changes are lambdas outside the class, so they
// are made public here.
class KeptRectTest : public WidgetTest, public ::testing::WithParamInterface<ChangeCase> {
 public:
  using WidgetTest::At;
  using WidgetTest::On;
  using WidgetTest::SetScreen;
};

TEST_P(KeptRectTest, FollowsTheChange) {
  SetScreen(540, 960);
  Scene& scene = Load(kLayout);
  // Asking once makes the rectangles computed and kept; without it the change would meet nothing
  // stale, and the test would prove nothing.
  for (const char* path : {"UI/Anchored", "UI/Corner", "UI/Stretched/Band", "UI/Scaled/Fill"})
    (void)On<RectTransform>(scene, path).ScreenRect();
  GetParam().change(*this, scene);
  EXPECT_TRUE(SameRect(On<RectTransform>(scene, GetParam().path).ScreenRect(), GetParam().screen));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptRectTest,
    ::testing::Values(
        ChangeCase{"MovedParent",
                   [](KeptRectTest& t, Scene& s) {
                     // Only the parent is moved, yet the child is checked: the centre goes to
                     // (640, 960), so the 200 x 100 units start at (540, 910), which is (270, 455)
                     // in pixels.
                     t.On<RectTransform>(s, "UI/Scaled").SetAnchoredPosition({100, 0});
                   },
                   "UI/Scaled/Fill",
                   {270, 455, 100, 50}},
        ChangeCase{"ScaledParent",
                   [](KeptRectTest& t, Scene& s) {
                     // The scale is set on the transform and not on the RectTransform, and must
                     // reach the kept rectangles all the same.
                     t.At(s, "UI/Scaled").GetTransform().SetLocalScale({1, 1, 1});
                   },
                   "UI/Scaled/Fill",
                   {245, 467.5f, 50, 25}},
        ChangeCase{"ChangedAnchor",
                   [](KeptRectTest& t, Scene& s) {
                     // Only the anchor changes; the offset of -20 and the pivot at the right edge
                     // stay, so the rectangle lands left of the screen, from -320 to -20 units.
                     t.On<RectTransform>(s, "UI/Corner").SetAnchors({0, 0}, {0, 0});
                   },
                   "UI/Corner",
                   {-160, 10, 150, 60}},
        ChangeCase{"ParentShrunk",
                   [](KeptRectTest& t, Scene& s) {
                     // The parent now reaches from 40 to 880 in height, so its middle falls to
                     // 460. Band, 200 high, starts at 360 units or 180 pixels.
                     t.On<RectTransform>(s, "UI/Stretched").SetOffsetMax({-20, -1040});
                   },
                   "UI/Stretched/Band",
                   {20, 180, 500, 100}},
        ChangeCase{"NewParent",
                   [](KeptRectTest& t, Scene& s) {
                     // False keeps the local values, which are then laid out anew: Band is 100 -
                     // 40 = 60 wide and 200 high, doubled by the new parent's scale and halved by
                     // the canvas. Its path changes with the parent.
                     t.At(s, "UI/Stretched/Band").GetTransform().SetParent(&t.At(s, "UI/Scaled").GetTransform(), false);
                   },
                   "UI/Scaled/Band",
                   {240, 380, 60, 200}},
        ChangeCase{"ResizedScreen",
                   [](KeptRectTest& t, Scene&) { t.SetScreen(1080, 1920); },
                   "UI/Anchored",
                   {540, 960, 200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Full-size screen: canvas units are pixels. Play is centred, Quit 300 below it.
constexpr const char* kButtons = R"({"objects": [
  {"name": "Target", "components": [{"type": "Recorder"}]},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "Target", "component": "Recorder", "method": "Ping"}]}]},
    {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Text", "text": "Play"}]},
    {"name": "Quit", "components": [{"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [200, 100]},
       {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "Target", "component": "Recorder", "method": "Mark", "arg": 9}]}]},
    {"name": "Cover", "active": false, "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]},
    {"name": "Glass", "active": false, "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "Image", "raycastTarget": false}]}
  ]}
]})";
// The y axis points up, so the button 300 below the centre has the smaller y.
constexpr glm::vec2 kPlay{540, 960};
constexpr glm::vec2 kQuit{540, 660};

TEST_F(WidgetTest, APressFindsAButtonWhereItWasMoved) {
  Scene& scene = Load(kButtons);
  Button& play = On<Button>(scene, "UI/Play");
  // This lookup comes before the move, so the next ones would fail if the button's old rectangle
  // were still in use.
  ASSERT_EQ(World().Events().WidgetAt(kPlay), &play);
  On<RectTransform>(scene, "UI/Play").SetAnchoredPosition({0, 300});
  // The label still lies at the old place, but a label takes no presses, so nothing is found
  // there.
  EXPECT_EQ(World().Events().WidgetAt(kPlay), nullptr);
  EXPECT_EQ(World().Events().WidgetAt(kPlay + glm::vec2(0, 300)), &play);
}

// A press and release on the same button is its click, in two frames or in
// one; anywhere else it is nobody's.
struct PressCase {
  const char* name;
  // Screen points where the pointer goes down and comes up; oneFrame puts both into a single
  // frame.
  glm::vec2 down, up;
  bool oneFrame;
  Events pings, marks;  // who heard the play button's click, the quit button's
};

class WidgetPressTest : public WidgetTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(WidgetPressTest, OnlyAPressAndReleaseOnOneButtonClicksIt) {
  const PressCase& c = GetParam();
  Scene& scene = Load(kButtons);
  int clicks = 0;
  // Added beside the connection from the scene file, so each click has to reach both.
  On<Button>(scene, "UI/Play").OnClick().Subscribe([&] { ++clicks; });
  if (c.oneFrame) {
    backend_.QueuePointer(PointerAction::Down, c.down);
    backend_.QueuePointer(PointerAction::Up, c.up);
    Frames(1);
  } else {
    Press(c.down, c.up);
  }
  // The events carry the name of the object that was called, so a click on either button shows up
  // as "Target", told apart by the method.
  EXPECT_EQ(EventsOf("Ping"), c.pings);
  EXPECT_EQ(EventsOf("Mark(9)"), c.marks);
  EXPECT_EQ(clicks, int(c.pings.size())) << "code subscribers hear the same clicks as the scene's";
}

const Events kTarget{"Target"};
// The buttons are 200 x 100, so a move by (60, -30) from the centre stays within the limits of 100
// and 50. A press that starts on one button and ends on the other clicks neither.
INSTANTIATE_TEST_SUITE_P(
    Pointer, WidgetPressTest,
    ::testing::Values(PressCase{"PlayMovedWithin", kPlay, kPlay + glm::vec2(60, -30), false, kTarget, {}},
                      PressCase{"PlayInOneFrame", kPlay, kPlay, true, kTarget, {}},
                      PressCase{"Quit", kQuit, kQuit, false, {}, kTarget},
                      PressCase{"PlayThenQuit", kPlay, kQuit, false, {}, {}},
                      PressCase{"QuitThenPlay", kQuit, kPlay, false, {}, {}},
                      PressCase{"OutsideThenPlay", {50, 50}, kPlay, false, {}, {}},
                      PressCase{"PlayThenOutside", kPlay, {50, 50}, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, PanelWithAnImageOverAButtonBlocksIt) {
  Scene& scene = Load(kButtons);
  // Cover fills the canvas and comes after the buttons among the children, so it lies over them.
  // It has no button itself, and the press ends there without reaching Play.
  At(scene, "UI/Cover").SetActive(true);
  Press(kPlay, kPlay);
  EXPECT_TRUE(EventsOf("Ping").empty());
  EXPECT_EQ(World().Events().WidgetAt(kPlay), nullptr);

  At(scene, "UI/Cover").SetActive(false);
  At(scene, "UI/Glass").SetActive(true);
  Press(kPlay, kPlay);
  // One event in all: the press under Cover left none, and the one through Glass left this.
  EXPECT_EQ(EventsOf("Ping"), (Events{"Target"})) << "a panel that is no raycast target lets presses through";
}

TEST_F(WidgetTest, LabelsNeverBlockAPressWhetherLoadedOrMadeInCode) {
  Scene& scene = Load(kButtons);
  Press(kPlay, kPlay);
  EXPECT_EQ(EventsOf("Ping").size(), 1u) << "the label from the scene file lies over Play";

  GameObject& label = GameObject::Create("CodeLabel", &At(scene, "UI").GetTransform());
  // Larger than Play, centred on it and created last, so it covers the whole button.
  label.AddComponent<RectTransform>().SetSizeDelta({400, 400});
  label.AddComponent<Text>().SetText("made at run time");
  Press(kPlay, kPlay);
  EXPECT_EQ(EventsOf("Ping").size(), 2u);
}

TEST_F(WidgetTest, NonInteractableOrDisabledButtonsIgnorePresses) {
  Scene& scene = Load(kButtons);
  Button& play = On<Button>(scene, "UI/Play");
  play.SetInteractable(false);
  Press(kPlay, kPlay);
  // Made interactable again before it is disabled, so that each of the two states is tried alone.
  play.SetInteractable(true);
  play.SetEnabled(false);
  Press(kPlay, kPlay);
  EXPECT_TRUE(EventsOf("Ping").empty());
  play.SetEnabled(true);
  Press(kPlay, kPlay);
  // Only the last press counts; the ignored ones are not made up for when the button works again.
  EXPECT_EQ(EventsOf("Ping").size(), 1u);
}

// Three size toggles in a group (Small on) and a free-standing Sound toggle.
// The group sits either on the toggles' parent "Sizes" or on an empty "Sizes"
// beside the "Row" that holds them.
std::string ToggleScene(bool groupIsTheTogglesParent) {
  using nlohmann::json;
  // The path to the size toggles depends on the layout, while the group stays at "UI/Sizes" in
  // both.
  const std::string row = groupIsTheTogglesParent ? "UI/Sizes/" : "UI/Row/";
  auto rect = [](int x, int y) {
    return json{{"type", "RectTransform"}, {"anchoredPosition", {x, y}}, {"sizeDelta", {200, 100}}};
  };
  // Without a number the "arg" key is left out altogether, and the toggle then passes its own
  // state as 1 or 0.
  auto mark = [](std::optional<int> arg) {
    json c{{"target", "Target"}, {"component", "Recorder"}, {"method", "Mark"}};
    if (arg) c["arg"] = *arg;
    return json::array({c});
  };
  auto sizeToggle = [&](const std::string& name, int x, int arg, bool on) {
    // The group and the checkmark are given as paths from the scene's root, so they hold wherever
    // the toggle sits. The extra braces around Check make the single child a list, as "children"
    // needs.
    return json{{"name", name},
                {"components",
                 {rect(x, 0),
                  {{"type", "Image"}},
                  {{"type", "Toggle"},
                   {"group", "UI/Sizes"},
                   {"isOn", on},
                   {"checkmark", row + name + "/Check"},
                   {"onValueChanged", mark(arg)}}}},
                {"children", {{{"name", "Check"}}}}};
  };
  const json sizes = {sizeToggle("Small", -300, 0, true), sizeToggle("Medium", 0, 1, false),
                      sizeToggle("Large", 300, 2, false)};
  const json group{{"type", "ToggleGroup"}};
  json ui = json::array();
  // In the first layout the toggles are the group's children; in the second the group has none and
  // is reached only through each toggle's "group" path.
  if (groupIsTheTogglesParent) {
    ui.push_back({{"name", "Sizes"}, {"components", {group}}, {"children", sizes}});
  } else {
    ui.push_back({{"name", "Sizes"}, {"components", {group}}});
    ui.push_back({{"name", "Row"}, {"children", sizes}});
  }
  // Sound names no group, so it can be switched off by a press, and it has no number of its own to
  // send.
  ui.push_back(
      {{"name", "Sound"},
       {"components", {rect(0, -400), {{"type", "Image"}}, {{"type", "Toggle"}, {"onValueChanged", mark({})}}}}});
  const json scene{{"objects",
                    {{{"name", "Target"}, {"components", {{{"type", "Recorder"}}}}},
                     {{"name", "UI"}, {"components", {{{"type", "Canvas"}}}}, {"children", ui}}}}};
  return scene.dump();
}

// The parameter is true when the group sits on the toggles' parent. Every test runs with both
// layouts, which must behave alike.
class ToggleGroupTest : public WidgetTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    scene_ = &Load(ToggleScene(GetParam()));
    // Has to match the prefix that ToggleScene builds its paths with, or Get and CheckShown look
    // in the wrong place.
    row_ = GetParam() ? "UI/Sizes/" : "UI/Row/";
  }
  Toggle& Get(const std::string& name) { return On<Toggle>(*scene_, row_ + name); }
  // The toggle shows its state by switching its checkmark object on and off, so the object's own
  // active flag is read.
  bool CheckShown(const std::string& name) { return At(*scene_, row_ + name + "/Check").ActiveSelf(); }
  Scene* scene_ = nullptr;
  std::string row_;
};

TEST_P(ToggleGroupTest, SwitchingOneOnSwitchesTheOthersOffAndNotifiesOnlyTheNewOne) {
  EXPECT_TRUE(CheckShown("Small"));
  EXPECT_FALSE(CheckShown("Medium"));
  // Large is 300 to the right of the centre: 540 + 300 = 840.
  Press({840, 960}, {840, 960});  // Large
  EXPECT_TRUE(Get("Large").IsOn());
  EXPECT_FALSE(Get("Small").IsOn());
  EXPECT_FALSE(Get("Medium").IsOn());
  EXPECT_TRUE(CheckShown("Large"));
  EXPECT_FALSE(CheckShown("Small"));
  EXPECT_EQ(EventsOf("Mark(2)").size(), 1u);
  EXPECT_TRUE(EventsOf("Mark(0)").empty()) << "switching off does not fire a connection with an arg";

  EventLog().clear();
  // Switching on from code notifies like a press. The whole log is compared, so Large, switched
  // off by this, must not have sent its 2.
  Get("Medium").SetIsOn(true);
  EXPECT_EQ(EventLog(), (Events{"Target:Mark(1)"}));
  EXPECT_FALSE(Get("Large").IsOn());
}

TEST_P(ToggleGroupTest, PressingTheToggleThatIsOnKeepsItOn) {
  // A press would normally flip a toggle, but in this group the one that is on stays on, and as
  // nothing changes nothing is sent.
  Press({240, 960}, {240, 960});  // Small
  EXPECT_TRUE(Get("Small").IsOn());
  EXPECT_TRUE(EventsOf("Mark(0)").empty());
}

TEST_P(ToggleGroupTest, ToggleWithoutAnArgGetsOneAndZero) {
  Toggle& sound = On<Toggle>(*scene_, "UI/Sound");
  std::vector<bool> changes;
  sound.OnValueChanged().Subscribe([&](bool on) { changes.push_back(on); });
  // Sound lies 400 below the centre, at 960 - 400 = 560. The first press switches it on and sends
  // 1, the second switches it off and sends 0.
  Press({540, 560}, {540, 560});
  Press({540, 560}, {540, 560});
  EXPECT_EQ(EventsOf("Mark(1)").size(), 1u);
  EXPECT_EQ(EventsOf("Mark(0)").size(), 1u);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  // This does change the state, from off to on, but the subscriber must not hear of it, so the
  // list stays at two.
  sound.SetIsOnWithoutNotify(true);
  EXPECT_EQ(changes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(GroupPlacement, ToggleGroupTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GroupOnTheParent" : "GroupElsewhere"; });

}  // namespace
