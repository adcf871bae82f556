// The window prefabs: they load, fill the screen, blur the board behind them
// and keep every control on screen and reachable by a finger at its centre.
#include "WindowSceneFixture.h"
#include "ui/HelpPlayer.h"
#include "ui/ResultWindowControl.h"

namespace Orvel::MineSweeper::testing {
namespace {

// One window under the canvas: its object name, the prefab it is built from and the name of the
// material its backdrop must use. The object name is also part of the lookup paths, and the tests
// compare it to pick out Result and Help.
struct Panel {
  const char* name;
  const char* prefab;
  const char* blur;
};
constexpr Panel panels[] = {{"Result", "result_panel", "Blur1"},
                            {"Setting", "setting_panel", "Blur2"},
                            {"Ranking", "ranking_panel", "Blur2"},
                            {"Achievement", "achievement_panel", "Blur2"},
                            {"Help", "help_panel", "Blur3"}};

struct Screen {
  int width, height;
};

class PanelPrefabTest : public WindowSceneTest, public ::testing::WithParamInterface<Screen> {
 protected:
  // Builds a comma-separated list of JSON objects, with no comma before the first. The panels
  // start inactive, so the test can open them one at a time.
  Engine::Scene& LoadAllPanels() {
    std::string children;
    for (const Panel& p : panels)
      children += std::string(children.empty() ? "" : ",") + R"({"name": ")" + p.name + R"(", "prefab": ")" + p.prefab +
                  R"(", "active": false})";
    return LoadCanvas(children);
  }

  // Every active control of the panel is inside the screen and is what a press at its centre reaches.
  void ExpectReachable(Engine::GameObject& panel) {
    const auto controls = panel.GetComponentsInChildren<Engine::Selectable>();
    EXPECT_FALSE(controls.empty()) << panel.Name();
    for (Engine::Selectable* control : controls) {
      const std::string name = panel.Name() + "/.../" + control->GetGameObject().Name();
      const Engine::Rect r = control->GetGameObject().GetComponent<Engine::RectTransform>()->ScreenRect();
      EXPECT_GE(r.x, 0.0f) << name;
      EXPECT_GE(r.y, 0.0f) << name;
      // Half a pixel of slack allows for rounding in the layout: on a 1080 wide screen a right
      // edge at 1080.5 still passes.
      EXPECT_LE(r.x + r.width, float(GetParam().width) + 0.5f) << name;
      EXPECT_LE(r.y + r.height, float(GetParam().height) + 0.5f) << name;
      const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
      // Compares identity, so a control that lies under another widget fails even when it is fully
      // on screen.
      EXPECT_EQ(Engine::World::Get().Events().WidgetAt(centre), control) << name;
    }
  }
};

TEST_P(PanelPrefabTest, EveryControlIsOnScreenAndReachable) {
  backend.SetScreen({GetParam().width, GetParam().height, {0, 0, float(GetParam().width), float(GetParam().height)}});
  Engine::Scene& scene = LoadAllPanels();
  for (const Panel& p : panels) {
    Engine::GameObject& panel = At(scene, std::string("UI/") + p.name);
    panel.SetActive(true);
    if (std::string(p.name) == "Result") {
      // The result panel gets a window opened first, so the check includes the controls of
      // ClearWindow.
      ResultWindowControl::OpenResultWindow("ClearWindow", 12.0f, true);
      ExpectReachable(panel);
      // The popup is switched on only after the reachability check, because the buttons it covers
      // would fail it.
      At(scene, "UI/Result/ClearWindow/ReviewRequest").SetActive(true);
      // The popup covers the rest of the result panel.
      EXPECT_EQ(panel.GetComponentsInChildren<Engine::Selectable>().size(), 4u);
      for (const char* path : {"UI/Result/ButtonRanking", "UI/Result/ClearWindow/Window/ReplayButton"}) {
        const Engine::Rect r = On<Engine::RectTransform>(scene, path).ScreenRect();
        // Here a press at the button's centre must land on something else, the reverse of
        // ExpectReachable.
        EXPECT_NE(Engine::World::Get().Events().WidgetAt({r.x + r.width / 2, r.y + r.height / 2}),
                  &On<Engine::Button>(scene, path))
            << path;
      }
      // Skips the general check and the deactivation below, so Result stays active while the later
      // panels are checked.
      continue;
    }
    if (std::string(p.name) == "Help") {
      HelpPlayer* help = panel.GetComponent<HelpPlayer>();
      // The pages are hidden at creation, so the guide has to be started. Its first page hides the
      // previous button, which is why that one is switched on by hand.
      help->StartPlayer();
      At(scene, "UI/Help/Guide/PreButton").SetActive(true);  // both page buttons at once
    }
    ExpectReachable(panel);
    // Closes the panel so that it cannot catch presses meant for the next one.
    panel.SetActive(false);
  }
}

// Shapes from a 3:4 tablet (1536x2048) through 9:16 to a tall 9:21 phone (1080x2520). Two sizes
// share 9:16, so the layout is also tried at a smaller scale.
INSTANTIATE_TEST_SUITE_P(Portrait, PanelPrefabTest,
                         ::testing::Values(Screen{1080, 1920}, Screen{720, 1280}, Screen{1080, 2340},
                                           Screen{1080, 2520}, Screen{1536, 2048}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the size is joined with an x, as in 1080x1920.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

class PanelLookTest : public WindowSceneTest {};

TEST_F(PanelLookTest, EachPanelFillsTheScreenOverTheBlurredBoard) {
  std::string children;
  for (const Panel& p : panels)
    children += std::string(children.empty() ? "" : ",") + R"({"name": ")" + p.name + R"(", "prefab": ")" + p.prefab +
                R"(", "active": false})";
  Engine::Scene& scene = LoadCanvas(children);
  for (const Panel& p : panels) {
    const std::string root = std::string("UI/") + p.name;
    const auto& rect = On<Engine::RectTransform>(scene, root);
    // Anchors at opposite corners with no size delta make the panel as large as its parent at any
    // screen size.
    EXPECT_EQ(rect.AnchorMin(), glm::vec2(0, 0)) << p.name;
    EXPECT_EQ(rect.AnchorMax(), glm::vec2(1, 1)) << p.name;
    EXPECT_EQ(rect.SizeDelta(), glm::vec2(0, 0)) << p.name;
    // The first thing drawn is the board through the panel's blur material.
    Engine::Image& backdrop = On<Engine::Image>(scene, root + "/Backdrop");
    // Stops the test here when there is no material, since the next line reads its name.
    ASSERT_NE(backdrop.GetMaterial(), nullptr) << p.name;
    EXPECT_EQ(backdrop.GetMaterial()->Name(), p.blur) << p.name;
    EXPECT_EQ(At(scene, root).GetTransform().GetChild(0).GetGameObject().Name(), "Backdrop") << p.name;
  }
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
