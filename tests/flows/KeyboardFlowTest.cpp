// The whole game from the keyboard: Enter starts, arrows move a cursor over
// the tiles and say what lies under it, Space opens (or presses a number), F
// flags, Escape opens and closes the settings, and Tab with Enter reaches
// the buttons of every window.
#include "FlowFixture.h"
#include "engine/Application.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper::testing {
namespace {

class KeyboardFlowTest : public FlowTest {
 protected:
  void Key(const std::string& key, bool shift = false) {
    auto answer = Send(fmt::format(R"({{"cmd":"key","key":"{}","shift":{}}})", key, shift ? "true" : "false"));
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    Frames(1);
  }
  static std::string Said() { return Engine::Application::LastAnnouncement(); }
  std::string Focused() {
    Engine::Selectable* widget = Engine::World::Get().Events().Focused();
    return widget ? widget->GetGameObject().Name() : std::string();
  }
  // Moves the cursor from wherever it is to (row, column) with arrow keys.
  void MoveTo(int row, int column) {
    for (int i = 0; i < Map()->Rows(); ++i) Key("ArrowUp");
    for (int i = 0; i < Map()->Columns(); ++i) Key("ArrowLeft");
    for (int i = 0; i < row; ++i) Key("ArrowDown");
    for (int i = 0; i < column; ++i) Key("ArrowRight");
  }
  // Tabs until the widget named `name` has the focus; fails after a full round.
  void TabTo(const std::string& name) {
    for (int i = 0; i < 40 && Focused() != name; ++i) Key("Tab");
    ASSERT_EQ(Focused(), name) << "Tab never reached " << name;
  }
  void StartByKeyboard() {
    Step(2.0);
    Key("Enter");
    Frames(2);
    if (Game()->State() == GameState::Help) Key("Escape");
    Frames(1);
    ASSERT_EQ(Game()->State(), GameState::Play);
    ASSERT_NE(Map(), nullptr);
  }
};

TEST_F(KeyboardFlowTest, AnEasyBoardIsWonFromTheKeyboardAlone) {
  StartByKeyboard();
  Key("ArrowDown");  // the first arrow shows the cursor in the middle
  EXPECT_EQ(Said(), fmt::format("row {}, column {}: closed", Map()->Rows() / 2 + 1, Map()->Columns() / 2 + 1));
  EXPECT_TRUE(Ui()->Panel(GameState::Play)->FindChild("TileCursor")->ActiveSelf());

  Tile* mine = LastMine();
  MoveTo(mine->Row(), mine->Column());
  Key("f");
  EXPECT_TRUE(mine->HasFlag());
  EXPECT_EQ(Said(), fmt::format("row {}, column {}: flagged. {} mines left", mine->Row() + 1, mine->Column() + 1,
                                Map()->NoMines() - 1));
  Key(" ");
  EXPECT_FALSE(mine->IsDestroyed()) << "a flagged tile does not open";
  Key("f");
  EXPECT_FALSE(mine->HasFlag());

  for (Tile* tile : Map()->Tiles()) {
    if (tile->IsMine() || tile->IsDestroyed()) continue;
    MoveTo(tile->Row(), tile->Column());
    Key("Enter");
    EXPECT_TRUE(tile->IsDestroyed());
    EXPECT_NE(Said().find(fmt::format("row {}, column {}: ", tile->Row() + 1, tile->Column() + 1)), std::string::npos);
    Step(1.0);  // the cascade runs its course
  }
  Step(0.5);
  EXPECT_EQ(Map()->GetMapState(), MapState::Clear);
  EXPECT_EQ(Said().rfind("Cleared! Your time: ", 0), 0u) << Said();
  Step(2.5);
  ASSERT_EQ(Game()->State(), GameState::Result);
  TabTo("ReplayButton");
  EXPECT_EQ(Said(), "Replay, button");
  Key("Enter");
  Frames(2);
  EXPECT_EQ(Game()->State(), GameState::Play) << "Enter on the focused Replay replays";
}

TEST_F(KeyboardFlowTest, SpaceOnASatisfiedNumberOpensItsNeighbours) {
  StartByKeyboard();
  // A number with one mine beside it: flag the mine, then press the number.
  for (Tile* number : Map()->Tiles()) {
    if (number->NoAdjacencyMines() != 1) continue;
    Tile* mine = nullptr;
    int closedSafe = 0;
    for (Tile* t : Map()->Tiles())
      if (std::abs(t->Row() - number->Row()) <= 1 && std::abs(t->Column() - number->Column()) <= 1 && t != number) {
        if (t->IsMine()) mine = t;
        else ++closedSafe;
      }
    if (!mine || closedSafe == 0) continue;
    MoveTo(number->Row(), number->Column());
    Key(" ");
    ASSERT_TRUE(number->IsDestroyed());
    Step(1.0);
    MoveTo(mine->Row(), mine->Column());
    Key("f");
    MoveTo(number->Row(), number->Column());
    Key(" ");
    Step(1.0);
    for (Tile* t : Map()->Tiles())
      if (std::abs(t->Row() - number->Row()) <= 1 && std::abs(t->Column() - number->Column()) <= 1) {
        EXPECT_TRUE(t->IsMine() ? !t->IsDestroyed() : t->IsDestroyed()) << t->Row() << "," << t->Column();
      }
    return;
  }
  GTEST_SKIP() << "no number with a lone mine on this board";
}

TEST_F(KeyboardFlowTest, EscapeOpensAndClosesTheSettingsAndTabReachesTheirButtons) {
  StartByKeyboard();
  Key("Escape");
  ASSERT_EQ(Game()->State(), GameState::Setting);
  Key("Tab");
  EXPECT_FALSE(Focused().empty());
  TabTo("ButtonRanking");
  Key("Enter");
  ASSERT_EQ(Game()->State(), GameState::Ranking);
  Key("Escape");
  ASSERT_EQ(Game()->State(), GameState::Setting);
  TabTo("Bright");
  Key(" ");
  EXPECT_EQ(Game()->GameStatus()->LightLevel(), 2);
  EXPECT_EQ(Said(), "Bright, on");
  Key("Tab", true);
  EXPECT_EQ(Focused(), "Normal") << "Shift+Tab goes back";
  Key("Escape");
  EXPECT_EQ(Game()->State(), GameState::Play);
  EXPECT_TRUE(Focused().empty()) << "the settings' focus went with them";
}

TEST_F(KeyboardFlowTest, ATapPutsTheKeyboardsCursorAndFocusAway) {
  StartByKeyboard();
  Key("ArrowUp");
  ASSERT_TRUE(Ui()->Panel(GameState::Play)->FindChild("TileCursor")->ActiveSelf());
  Key("Tab");
  EXPECT_EQ(Focused(), "Setup");
  Tile* mine = LastMine();
  const glm::vec2 at = ScreenOf(mine->Row(), mine->Column());
  Pointer("down", at);
  Frames(1);
  Pointer("up", at);
  Frames(1);
  EXPECT_TRUE(Focused().empty());
  EXPECT_FALSE(Ui()->Panel(GameState::Play)->FindChild("TileCursor")->ActiveSelf());
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
