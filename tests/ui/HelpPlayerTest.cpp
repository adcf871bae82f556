// Paging the guide of the real help panel with a finger.
#include "WindowSceneFixture.h"
#include "ui/HelpPlayer.h"

namespace Orvel::MineSweeper::testing {
namespace {

// Loads the help panel prefab under the UI canvas and turns its pages by clicking the real
// buttons, so the tests cover the prefab's wiring as well as HelpPlayer.
class HelpPlayerTest : public WindowSceneTest {
 protected:
  void SetUp() override {
    WindowSceneTest::SetUp();
    scene = &LoadCanvas(R"({"name": "Help", "prefab": "help_panel", "active": false})");
    help = &At(*scene, "UI/Help");
    help->SetActive(true);
    player = help->GetComponent<HelpPlayer>();
    // A fatal failure in SetUp skips the test body, so the tests can use player without checking
    // it.
    ASSERT_NE(player, nullptr);
  }

  // Which pages are shown, and whether the previous and next buttons are.
  std::string Shown() const {
    // Page names are joined without a separator, so a page left on by mistake shows: "step1step2
    // next" instead of "step2 pre next". ActiveSelf reads each object's own flag, so a page counts
    // even while the panel around it is hidden.
    std::string out;
    for (const char* page : {"step1", "step2", "step3", "step4"})
      if (At(*scene, std::string("UI/Help/Guide/Background/") + page).ActiveSelf()) out += page;
    out += At(*scene, "UI/Help/Guide/PreButton").ActiveSelf() ? " pre" : "";
    out += At(*scene, "UI/Help/Guide/NextButton").ActiveSelf() ? " next" : "";
    return out;
  }
  void Next() { Click(*scene, "UI/Help/Guide/NextButton"); }
  void Pre() { Click(*scene, "UI/Help/Guide/PreButton"); }

  Engine::Scene* scene = nullptr;
  Engine::GameObject* help = nullptr;
  HelpPlayer* player = nullptr;
};

TEST_F(HelpPlayerTest, CreationHidesEveryPage) {
  EXPECT_EQ(player->StepCount(), 4);
  for (const char* page : {"step1", "step2", "step3", "step4"})
    EXPECT_FALSE(At(*scene, std::string("UI/Help/Guide/Background/") + page).ActiveSelf()) << page;
}

TEST_F(HelpPlayerTest, PagesForwardAndBackWithTheEndButtonsHidden) {
  player->StartPlayer();
  EXPECT_EQ(Shown(), "step1 next");
  Next();
  EXPECT_EQ(Shown(), "step2 pre next");
  Next();
  EXPECT_EQ(Shown(), "step3 pre next");
  Next();
  EXPECT_EQ(Shown(), "step4 pre");
  // Steps count from 0, so the page named step4 is step 3.
  EXPECT_EQ(player->CurrentStep(), 3);
  Pre();
  EXPECT_EQ(Shown(), "step3 pre next");
  Pre();
  Pre();
  EXPECT_EQ(Shown(), "step1 next");
  EXPECT_EQ(player->CurrentStep(), 0);
}

TEST_F(HelpPlayerTest, EveryStartBeginsOnTheFirstPage) {
  player->StartPlayer();
  // Three clicks lead from step1 to step4, the page that the next start has to hide again.
  for (int i = 0; i < 3; ++i) Next();
  help->SetActive(false);  // closed on the last page: the page stays active inside the hidden panel
  EXPECT_TRUE(At(*scene, "UI/Help/Guide/Background/step4").ActiveSelf());
  help->SetActive(true);
  player->StartPlayer();
  // StartPlayer must both show step1 and switch off step4. If it only showed the first page, this
  // would read "step1step4" and the comparison would fail.
  EXPECT_EQ(Shown(), "step1 next");
}

TEST_F(HelpPlayerTest, EachPageTeachesOneThing) {
  const struct {
    const char* page;
    const char* text;
  } pages[] = {
      {"step1", "Tap a tile to open it. Numbers count the mines around a tile."},
      {"step2", "Hold a tile until the ring fills to plant or lift a flag."},
      {"step3", "Press an open number whose flags are all placed to open its other neighbours at once."},
      {"step4", "Pick Easy, Normal or Hard and the light and sound in Settings (the gear at the top)."},
  };
  for (const auto& p : pages) {
    std::string text = On<Engine::Text>(*scene, std::string("UI/Help/Guide/Background/") + p.page + "/Text").GetText();
    // Line breaks in the label become spaces, so the text may be wrapped differently in the
    // prefab, but its words must match exactly.
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_EQ(text, p.text) << p.page;
  }
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
