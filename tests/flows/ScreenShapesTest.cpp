// Every screen a player owns: on each shape, from phones to ultrawide
// monitors, a new player gets through the title, the first-play guide, the
// settings and awards, a loss, the ranking, Replay and the review request by
// pressing each control where the state says it is, and every control shown
// on the way lies wholly on the screen (inside its safe area) and answers a
// press at its centre.
#include "WindowsFlowSupport.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper::testing {
namespace {

struct Shape {
  const char* name;
  int width, height;
};

class ScreenShapes : public WindowsFlowTest, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override { Boot(GetParam().width, GetParam().height); }

  // The window's pixels of the part the game may use: its safe area within the column.
  static Engine::Rect Usable() {
    const Engine::PlayColumn column = Engine::World::Get().Column();
    const Engine::Rect& safe = column.screen.safeArea;
    return {safe.x + float(column.origin.x), safe.y + float(column.origin.y), safe.width, safe.height};
  }

  // Every control the state lists under `within` is wholly usable and is
  // what a press at its centre reaches (a popup covers the window behind it).
  void ExpectEveryControlFits(const char* where, const std::string& within = "UI/") {
    SCOPED_TRACE(where);
    const nlohmann::json state = State();
    const Engine::Rect usable = Usable();
    const Engine::PlayColumn column = Engine::World::Get().Column();
    EXPECT_FALSE(state["controls"].empty());
    for (auto& [path, r] : state["controls"].items()) {
      if (path.rfind(within, 0) != 0) continue;
      const float x = r[0], y = r[1], w = r[2], h = r[3];
      EXPECT_TRUE(x >= usable.x - 0.5f && y >= usable.y - 0.5f && x + w <= usable.x + usable.width + 0.5f &&
                  y + h <= usable.y + usable.height + 0.5f)
          << path << " at [" << x << ", " << y << ", " << w << ", " << h << "] leaves the screen's [" << usable.x
          << ", " << usable.y << ", " << usable.width << ", " << usable.height << "]";
      // The full-screen touch area of the title lies under the prompt; the rest are pressed where drawn.
      const glm::vec2 centre = column.FromWindow({x + w * 0.5f, y + h * 0.5f});
      const Engine::Selectable* hit = Engine::World::Get().Events().WidgetAt(centre);
      EXPECT_TRUE(hit && PathOf(hit->GetGameObject()) == path) << path << " does not answer a press at its centre";
    }
  }

  static std::string PathOf(const Engine::GameObject& go) {
    std::string path = go.Name();
    for (const Engine::Transform* t = go.GetTransform().Parent(); t; t = t->Parent())
      path = t->GetGameObject().Name() + "/" + path;
    return path;
  }

  // A finger's press and release at the centre of a control, as the state places it.
  void Press(const std::string& path) {
    const nlohmann::json controls = State()["controls"];
    ASSERT_TRUE(controls.contains(path)) << "no control " << path << " in " << controls.dump();
    const auto& r = controls[path];
    const glm::vec2 centre{r[0].get<float>() + r[2].get<float>() * 0.5f, r[1].get<float>() + r[3].get<float>() * 0.5f};
    Pointer("down", centre);
    Frames(1);
    Pointer("up", centre);
    Frames(1);
  }

  bool HasControl(const std::string& path) { return State()["controls"].contains(path); }
};

TEST_P(ScreenShapes, ANewPlayerReachesEveryWindowByPressingWhatIsDrawn) {
  Step(2.0);  // the title prompt has faded in
  ExpectEveryControlFits("title");
  Press("UI/Title/TouchScreen");
  Frames(2);
  ASSERT_EQ(Game()->State(), GameState::Help);
  for (int page = 1; HasControl("UI/Help/Guide/NextButton"); ++page) {
    ASSERT_LE(page, 4) << "the guide has four pages";
    ExpectEveryControlFits(("guide page " + std::to_string(page)).c_str());
    Press("UI/Help/Guide/NextButton");
  }
  ExpectEveryControlFits("last guide page");
  Press("UI/Help/CloseButton");
  ASSERT_EQ(Game()->State(), GameState::Play);

  Press("UI/Play/Setup");
  ASSERT_EQ(Game()->State(), GameState::Setting);
  ExpectEveryControlFits("settings");
  Press("UI/Setting/EtcIcon/ButtonAchievement");
  ASSERT_EQ(Game()->State(), GameState::Achievement);
  ExpectEveryControlFits("awards");
  Press("UI/Achievement/CloseButton");
  ASSERT_EQ(Game()->State(), GameState::Setting);
  Press("UI/Setting/TileSelect/Normal");
  Press("UI/Setting/ButtonClose");
  Step(3.5);  // a board of the new size loads, and input returns
  ASSERT_EQ(Game()->State(), GameState::Play);
  ASSERT_EQ(Map()->MapSize(), MapSize::Normal);
  const nlohmann::json board = State()["board"];
  const Engine::Rect usable = Usable();
  for (auto& tile : board["tiles"]) {
    const float x = tile["x"], y = tile["y"];
    EXPECT_TRUE(x > usable.x && x < usable.x + usable.width && y > usable.y && y < usable.y + usable.height)
        << "tile " << tile["row"] << "," << tile["column"] << " at " << x << "," << y << " is off the screen";
  }

  TapAMine();
  Step(2.1);
  ASSERT_EQ(Game()->State(), GameState::Result);
  ExpectEveryControlFits("loss");
  Press("UI/Result/ButtonRanking");
  ASSERT_EQ(Game()->State(), GameState::Ranking);
  ExpectEveryControlFits("ranking");
  Press("UI/Ranking/CloseButton");
  ASSERT_EQ(Game()->State(), GameState::Result);
  Press("UI/Result/FailWindow/Window/ReplayButton");
  Frames(2);
  ASSERT_EQ(Game()->State(), GameState::Play);
  ASSERT_EQ(Map()->GetMapState(), MapState::Playing) << "Replay gives a fresh board";

  // The first Normal win asks for a review on its Replay.
  Step(0.5);
  FinishAndWaitForResult("ClearWindow");
  ExpectEveryControlFits("win");
  Press("UI/Result/ClearWindow/Window/ReplayButton");
  ASSERT_TRUE(Shown("Result/ClearWindow/ReviewRequest"));
  ExpectEveryControlFits("review request", "UI/Result/ClearWindow/ReviewRequest/");
  Press("UI/Result/ClearWindow/ReviewRequest/CloseButton");
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play);
}

INSTANTIATE_TEST_SUITE_P(Everywhere, ScreenShapes,
                         ::testing::Values(Shape{"Phone9x16", 1080, 1920}, Shape{"Phone9x19_5", 1080, 2340},
                                           Shape{"Phone9x21", 1080, 2520}, Shape{"Phone320x568", 320, 568},
                                           Shape{"TabletUpright", 1536, 2048}, Shape{"TabletSideways", 2048, 1536},
                                           Shape{"Browser1024x768", 1024, 768}, Shape{"Desktop1920x1080", 1920, 1080},
                                           Shape{"Laptop1600x900", 1600, 900}, Shape{"Ultrawide2560x1080", 2560, 1080},
                                           Shape{"Monitor1280x1024", 1280, 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orvel::MineSweeper::testing
