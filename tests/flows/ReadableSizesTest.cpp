// Sizes everyone can read and hit: no text of any window (shown or waiting
// hidden in it) under 12 CSS pixels on a small 320x640 phone, and no button
// or toggle under 44 CSS pixels across on a 390x844 one.
#include <sstream>

#include "FlowFixture.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper::testing {
namespace {

class ReadableSizesTest : public FlowTest {
 protected:
  // Every object of the interface, shown or not, with its path.
  template <typename Visit>
  static void ForEachUiObject(Engine::GameObject& go, const std::string& path, Visit&& visit) {
    visit(go, path);
    Engine::Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) {
      Engine::GameObject& child = t.GetChild(i).GetGameObject();
      ForEachUiObject(child, path + "/" + child.Name(), visit);
    }
  }

  template <typename Visit>
  void ForEachWindowObject(Visit&& visit) {
    Frames(1);
    // The windows are prefabs placed by the main scene; each is built when first shown.
    for (GameState state : {GameState::Setting, GameState::Result, GameState::Ranking, GameState::Achievement,
                            GameState::Help, GameState::Play, GameState::Title})
      Ui()->ChangePanel(state);
    Frames(1);
    Engine::GameObject& ui = Ui()->GetGameObject();
    ForEachUiObject(ui, "UI", visit);
  }

  float Scale() { return Ui()->GetGameObject().GetComponent<Engine::Canvas>()->ScaleFactor(); }
};

TEST_F(ReadableSizesTest, NoTextIsUnderTwelveCssPixelsOnASmallPhone) {
  Boot(320, 640);
  std::ostringstream small;
  ForEachWindowObject([&](Engine::GameObject& go, const std::string& path) {
    if (const auto* text = go.GetComponent<Engine::Text>()) {
      const float pixels = text->FontSize() * Scale() * go.GetTransform().LossyScale().y;
      if (pixels < 12.0f) small << "\n  " << path << ": " << pixels << " px";
    }
  });
  EXPECT_TRUE(small.str().empty()) << "text under 12 CSS px at 320x640:" << small.str();
}

TEST_F(ReadableSizesTest, EveryControlIsAtLeastFortyFourCssPixelsAcross) {
  Boot(390, 844);
  std::ostringstream narrow;
  int controls = 0;
  ForEachWindowObject([&](Engine::GameObject& go, const std::string& path) {
    const auto* rect = go.GetComponent<Engine::RectTransform>();
    if (!rect || !go.GetComponent<Engine::Selectable>()) return;
    ++controls;
    const Engine::Rect r = rect->ScreenRect();
    if (std::min(r.width, r.height) < 44.0f) narrow << "\n  " << path << ": " << r.width << "x" << r.height;
  });
  EXPECT_GT(controls, 20) << "the windows' controls were not found";
  EXPECT_TRUE(narrow.str().empty()) << "controls under 44 CSS px at 390x844:" << narrow.str();
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
