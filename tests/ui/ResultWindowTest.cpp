// The two result windows of the real result panel, without a board or a game manager.
#include "WindowSceneFixture.h"
#include "ui/ResultWindowControl.h"

namespace Orvel::MineSweeper::testing {
namespace {

// Each test starts with the result_panel prefab loaded on a fresh canvas and already activated
// once. The window list and the play figures are static members of ResultWindowControl, so they
// outlive a test, while the windows themselves go with their world.
class ResultWindowTest : public WindowSceneTest {
 protected:
  void SetUp() override {
    WindowSceneTest::SetUp();
    // Loaded inactive, so that the activation below is the panel's first showing.
    scene = &LoadCanvas(R"({"name": "Result", "prefab": "result_panel", "active": false})");
    registeredBefore = ResultWindowControl::windows.size();
    At(*scene, "UI/Result").SetActive(true);
  }
  Engine::GameObject& Window(const char* name) const { return At(*scene, std::string("UI/Result/") + name); }
  std::string TextOf(const char* window, const char* child) const {
    return On<Engine::Text>(*scene, std::string("UI/Result/") + window + "/Window/" + child).GetText();
  }

  Engine::Scene* scene = nullptr;
  size_t registeredBefore = 0;
};

TEST_F(ResultWindowTest, BothWindowsRegisterAndHideThemselvesWhenFirstShown) {
  EXPECT_FALSE(Window("ClearWindow").ActiveSelf());
  EXPECT_FALSE(Window("FailWindow").ActiveSelf());
  ASSERT_GE(ResultWindowControl::windows.size(), 2u);
  const auto& list = ResultWindowControl::windows;
  // Entries of earlier tests may still lie in front, so the order is checked from the end: the
  // clear window registers first, then the fail window.
  EXPECT_EQ(list[list.size() - 2].Get(), &Window("ClearWindow"));
  EXPECT_EQ(list.back().Get(), &Window("FailWindow"));
}

TEST_F(ResultWindowTest, OpensTheNamedWindowWithThePlayFigures) {
  ResultWindowControl::mapSize = MapSize::Hard;
  ResultWindowControl::disposalMines = 3;
  ResultWindowControl::noMines = 10;
  // 75.123 s is one minute, 15 s and 12 hundredths; the last 3 ms are dropped. The final argument
  // turns the BestRecord mark on.
  ResultWindowControl::OpenResultWindow("FailWindow", 75.123f, true);
  EXPECT_TRUE(Window("FailWindow").ActiveSelf());
  EXPECT_FALSE(Window("ClearWindow").ActiveSelf());
  EXPECT_EQ(ResultWindowControl::playTime, 75.123f);
  EXPECT_EQ(TextOf("FailWindow", "TileSize"), "Hard");
  EXPECT_EQ(TextOf("FailWindow", "Time"), "01:15:12");
  EXPECT_EQ(TextOf("FailWindow", "BombDisposal"), "3 / 10");
  EXPECT_TRUE(At(*scene, "UI/Result/FailWindow/Window/BestRecord").ActiveSelf());

  // The next result: no new best hides the mark shown last time; a popup left open is hidden.
  At(*scene, "UI/Result/ClearWindow/ReviewRequest").SetActive(true);
  // 3723.456 s is 1 h 2 min 3.456 s. The clock shows no hours, so the text keeps 02:03 and the
  // hundredths 45.
  ResultWindowControl::OpenResultWindow("ClearWindow", 3723.456f, false);
  EXPECT_TRUE(Window("ClearWindow").ActiveSelf());
  EXPECT_FALSE(Window("FailWindow").ActiveSelf());
  EXPECT_EQ(TextOf("ClearWindow", "Time"), "02:03:45");
  EXPECT_FALSE(At(*scene, "UI/Result/ClearWindow/Window/BestRecord").ActiveSelf());
  EXPECT_FALSE(At(*scene, "UI/Result/ClearWindow/ReviewRequest").ActiveSelf());
}

TEST_F(ResultWindowTest, AnUnknownNameHidesEveryWindow) {
  ResultWindowControl::OpenResultWindow("ClearWindow", 1.0f, false);
  // Names are compared with case, so this one matches no window, and the one opened just before
  // must close.
  ResultWindowControl::OpenResultWindow("clearwindow", 1.0f, false);
  EXPECT_FALSE(Window("ClearWindow").ActiveSelf());
  EXPECT_FALSE(Window("FailWindow").ActiveSelf());
}

TEST_F(ResultWindowTest, ASizeWithoutANameShowsAnEmptyLabel) {
  ResultWindowControl::mapSize = MapSize::NoMapType;
  ResultWindowControl::OpenResultWindow("ClearWindow", 1.0f, false);
  EXPECT_EQ(TextOf("ClearWindow", "TileSize"), "");
}

TEST_F(ResultWindowTest, WindowsOfAnEarlierWorldAreSkipped) {
  TearDown();
  SetUp();  // a new world with new windows; the old ones are gone
  ResultWindowControl::OpenResultWindow("FailWindow", 2.0f, false);
  EXPECT_TRUE(Window("FailWindow").ActiveSelf());
  size_t alive = 0;
  // A handle tests false once its object is gone, so this counts the live windows however long the
  // static list has grown.
  for (const auto& w : ResultWindowControl::windows) alive += w ? 1 : 0;
  EXPECT_EQ(alive, 2u);
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
