// A finger on the board as a phone player uses it: a drag is not a tap, a
// still hold flags, a pinch zooms the board within bounds until the next
// board, and a held button shows that it is held.
#include <algorithm>
#include <map>

#include "FlowFixture.h"
#include "engine/draw/Render.h"
#include "engine/draw/RenderGather.h"

namespace Orvel::MineSweeper::testing {
namespace {

// A 390 x 844 CSS px phone at a pixel ratio of 3.
constexpr int kPhoneWidth = 1170, kPhoneHeight = 2532;
constexpr float kCssPixel = 3.0f;

class BoardGestures : public FlowTest {
 protected:
  void SetUp() override { Boot(kPhoneWidth, kPhoneHeight); }

  // A closed safe tile far from the edges, with its board position.
  const nlohmann::json SafeTileInTheMiddle() {
    const nlohmann::json state = State();
    const int rows = state["board"]["rows"], columns = state["board"]["columns"];
    for (auto& t : state["board"]["tiles"])
      if (t["row"] == rows / 2 && t["column"] == columns / 2 && t["code"].get<int>() < 9) return t;
    for (auto& t : state["board"]["tiles"])
      if (t["code"].get<int>() < 9 && !t["opened"].get<bool>()) return t;
    ADD_FAILURE() << "no safe tile";
    return {};
  }
  Tile* TileAt(const nlohmann::json& t) const {
    for (Tile* tile : Map()->Tiles())
      if (tile->Row() == t["row"] && tile->Column() == t["column"]) return tile;
    return nullptr;
  }
  // The smallest distance between neighbouring tiles' centres, across and down, in CSS px.
  glm::vec2 TilePitch() {
    const nlohmann::json state = State();
    glm::vec2 pitch{1e9f};
    std::map<std::pair<int, int>, glm::vec2> at;
    for (auto& t : state["board"]["tiles"]) at[{t["row"], t["column"]}] = {t["x"].get<float>(), t["y"].get<float>()};
    for (auto& [cell, p] : at) {
      if (auto right = at.find({cell.first, cell.second + 1}); right != at.end())
        pitch.x = std::min(pitch.x, glm::distance(p, right->second));
      if (auto below = at.find({cell.first + 1, cell.second}); below != at.end())
        pitch.y = std::min(pitch.y, glm::distance(p, below->second));
    }
    return pitch / kCssPixel;
  }
  void View(glm::vec2 at, float zoom, glm::vec2 pan = glm::vec2(0.0f)) {
    Send(
        fmt::format(R"({{"cmd":"view","x":{},"y":{},"zoom":{},"panX":{},"panY":{}}})", at.x, at.y, zoom, pan.x, pan.y));
    Frames(1);
  }
};

TEST_F(BoardGestures, ADragIsNotATapWhileAStillHoldStillFlags) {
  const struct Case {
    const char* what;
    float travel;  // CSS px the finger moves while down
    float hold;    // seconds held before lifting
    bool opened, flagged;
  } cases[] = {
      {"a tap", 0, 0.05f, true, false},
      {"a tap that wobbles within the slop", 6, 0.05f, true, false},
      {"a 150 px swipe", 150, 0.05f, false, false},
      {"a swipe a little past the slop", 14, 0.05f, false, false},
      {"a still hold", 0, 0.7f, false, true},
      {"a hold that drags away", 40, 0.7f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new player each time: no play kept from the case before.
    Engine::World::Reset();
    Engine::CloseSaves();
    std::filesystem::remove_all(saveDir_);
    Boot(kPhoneWidth, kPhoneHeight);
    StartPlay();
    Step(0.5);
    const nlohmann::json tile = SafeTileInTheMiddle();
    const glm::vec2 at{tile["x"].get<float>(), tile["y"].get<float>()};
    Pointer("down", at);
    Frames(1);
    Pointer("move", at + glm::vec2(c.travel * kCssPixel, 0.0f));
    Step(c.hold);
    Pointer("up", at + glm::vec2(c.travel * kCssPixel, 0.0f));
    Frames(1);
    Tile* pressed = TileAt(tile);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->IsDestroyed(), c.opened);
    EXPECT_EQ(pressed->HasFlag(), c.flagged);
    EXPECT_FALSE(Ui()->Panel(GameState::Play)->FindChild("FlagInstall")->ActiveSelf()) << "the gauge is left showing";
  }
}

TEST_F(BoardGestures, ASecondFingerMakesThePressAPinchThatOpensNothing) {
  StartPlay();
  Step(0.5);
  const nlohmann::json tile = SafeTileInTheMiddle();
  const glm::vec2 at{tile["x"].get<float>(), tile["y"].get<float>()};
  Pointer("down", at);
  Step(0.05);
  // What a touch backend reports when a second finger lands.
  Engine::FrameEvents cancel;
  cancel.pointer.push_back({Engine::PointerAction::Cancel, Engine::PointerButton::Primary, at});
  Engine::World::Get().Frame(kStep, cancel);
  Step(0.7);
  EXPECT_FALSE(TileAt(tile)->IsDestroyed());
  EXPECT_FALSE(TileAt(tile)->HasFlag());
}

TEST_F(BoardGestures, APinchZoomsAHardBoardToAFingersSizeWithinBoundsUntilTheNextBoard) {
  StartPlay();
  Click("UI/Play/Setup");
  Click("UI/Setting/TileSelect/Hard");
  Click("UI/Setting/ButtonClose");
  Step(3.5);
  ASSERT_EQ(Map()->MapSize(), MapSize::Hard);
  const glm::vec2 rest = TilePitch();
  EXPECT_LT(std::min(rest.x, rest.y), 44.0f) << "at rest a Hard tile is smaller than a finger";

  const glm::vec2 centre{kPhoneWidth * 0.5f, kPhoneHeight * 0.5f};
  View(centre, 100.0f);  // as far as a pinch goes
  EXPECT_FLOAT_EQ(Map()->View().Zoom(), BoardView::MaxZoom);
  const glm::vec2 zoomed = TilePitch();
  EXPECT_GE(std::min(zoomed.x, zoomed.y), 48.0f) << "at full zoom a Hard tile is " << zoomed.x << " x " << zoomed.y;

  // However far it is dragged, the board fills the screen: a corner tile stays in reach.
  View(centre, 1.0f, {1e5f, -1e5f});
  const glm::vec2 pan = Map()->View().Pan();
  EXPECT_FLOAT_EQ(pan.x, BoardView::MaxZoom - 1.0f);
  EXPECT_FLOAT_EQ(pan.y, 1.0f - BoardView::MaxZoom);
  View(centre, 0.01f);  // pinched shut: back at rest, not smaller
  EXPECT_FLOAT_EQ(Map()->View().Zoom(), 1.0f);
  EXPECT_EQ(Map()->View().Pan(), glm::vec2(0.0f));

  // A tap on a zoomed board opens the tile under the finger.
  View(centre, 2.0f);
  const nlohmann::json tile = SafeTileInTheMiddle();
  Tap(tile["row"], tile["column"]);
  EXPECT_TRUE(TileAt(tile)->IsDestroyed());

  // Zoomed in, a loss and Replay give the next board at rest.
  TapAMine();
  Step(2.1);
  Click("UI/Result/FailWindow/Window/ReplayButton");
  Frames(2);
  ASSERT_EQ(Map()->GetMapState(), MapState::Playing);
  EXPECT_FLOAT_EQ(Engine::Camera::Main()->Zoom(), 1.0f);
  EXPECT_EQ(Engine::Camera::Main()->Pan(), glm::vec2(0.0f));
  EXPECT_NEAR(TilePitch().x, rest.x, 0.01f);
}

TEST_F(BoardGestures, AHeldButtonDrawsDarkerUntilTheFingerLeavesIt) {
  StartPlay();
  const nlohmann::json controls = State()["controls"];
  const auto& r = controls["UI/Play/Setup"];
  const glm::vec2 centre{r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2};
  // The colour the gear pill's own panel is drawn in.
  auto pillColour = [&] {
    Engine::DrawList list;
    Engine::BuildDrawList(Engine::World::Get(), list);
    for (const Engine::UiDraw& item : list.ui)
      if (item.kind == Engine::UiKind::Panel && std::abs(item.rect.x - r[0].get<float>()) < 0.5f &&
          std::abs(item.rect.z - r[2].get<float>()) < 0.5f)
        return item.color;
    ADD_FAILURE() << "the gear pill is not drawn";
    return glm::vec4(0.0f);
  };
  const glm::vec4 atRest = pillColour();
  Pointer("down", centre);
  Frames(1);
  const glm::vec4 held = pillColour();
  EXPECT_LT(held.r + held.g + held.b, atRest.r + atRest.g + atRest.b - 0.1f) << "a held button looks as at rest";
  Pointer("move", centre + glm::vec2(0.0f, -600.0f));
  Frames(1);
  EXPECT_EQ(pillColour(), atRest) << "off the button, the press would not click: it looks at rest";
  Pointer("up", centre + glm::vec2(0.0f, -600.0f));
  Frames(1);
  EXPECT_EQ(Game()->State(), GameState::Play) << "released off the button, nothing opens";
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
