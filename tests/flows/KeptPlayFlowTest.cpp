// The play in progress outlives the app: a killed process, a quit or a pause
// come back to the same board through the title's touch; an ended play is
// counted at once and never comes back; and another copy of the game on the
// same save never moves a loaded board.
#include <gtest/gtest.h>

#include "WindowsFlowSupport.h"
#include "engine/save/SaveStore.h"
#include "status/KeptPlay.h"

namespace Orvel::MineSweeper::testing {
namespace {

class KeptPlayFlowTest : public WindowsFlowTest {
 protected:
  // Ends the game as a phone ends a background app: no pause, no quit, so
  // nothing reaches the store but what was already committed.
  void Kill() {
    Engine::World::Reset();
    Boot(backend_->Screen().width, backend_->Screen().height);
  }

  // The title's touch, and the board it brings.
  void TouchTheTitle() {
    Step(2.0);
    Click("TouchScreen");
    Frames(2);
    ASSERT_NE(Map(), nullptr);
  }

  void Hold(int row, int column) {
    const glm::vec2 p = ScreenOf(row, column);
    Pointer("down", p);
    Step(0.6);
    Pointer("up", p);
    Frames(1);
  }

  // A closed number tile: opening it opens nothing else and never wins.
  Tile* ClosedNumberTile() const {
    for (Tile* tile : Map()->Tiles())
      if (tile->IsAdjacencyMines() && !tile->IsDestroyed() && !tile->HasFlag()) return tile;
    return nullptr;
  }
  void OpenANumberTile() {
    Tile* tile = ClosedNumberTile();
    ASSERT_NE(tile, nullptr);
    Tap(tile->Row(), tile->Column());
    ASSERT_TRUE(tile->IsDestroyed());
  }

  // What a player sees of a board: the scene, and each tile's code, opened and flagged.
  static nlohmann::json Looks(const nlohmann::json& board) {
    nlohmann::json tiles = nlohmann::json::array();
    for (const auto& t : board["tiles"]) tiles.push_back({t["code"], t["opened"], t["flagged"]});
    return {{"scene", board["scene"]}, {"tiles", tiles}};
  }
  static int Opened(const nlohmann::json& board) {
    int opened = 0;
    for (const auto& t : board["tiles"]) opened += t["opened"].get<bool>() ? 1 : 0;
    return opened;
  }

  static Engine::Lookup<std::vector<std::int32_t>> StoredKeptPlay() {
    return Engine::Saves().TryLoadIntList("KeptPlay");
  }
  static GameStatus::MapRecord StoredRecord(MapSize size) {
    GameStatus stored;
    stored.Load();
    return stored.GetMapRecord(size);
  }
};

TEST_F(KeptPlayFlowTest, AKilledGameGoesOnWithTheSameBoardTilesFlagsAndClock) {
  StartPlay();
  OpenANumberTile();
  Tile* mine = LastMine();
  Hold(mine->Row(), mine->Column());
  ASSERT_TRUE(mine->HasFlag());
  const nlohmann::json before = State()["board"];
  const float keptTime = before["playTime"].get<float>();
  Step(5.0);  // played on without a move: not kept
  Kill();

  Frames(1);
  EXPECT_EQ(Game()->State(), GameState::Title) << "the game starts at the title as always";
  TouchTheTitle();
  EXPECT_EQ(Game()->State(), GameState::Play) << "no help page again";
  const nlohmann::json after = State()["board"];
  EXPECT_EQ(Looks(after), Looks(before));
  EXPECT_NEAR(after["playTime"].get<float>(), keptTime, 0.1f);
  EXPECT_EQ(Ui()->NoPredictMines(), Map()->NoMines() - 1);

  // And it goes on: the clock runs, a move opens, the next kill keeps it.
  Step(1.0);
  EXPECT_GT(State()["board"]["playTime"].get<float>(), keptTime + 0.9f);
  OpenANumberTile();
  const nlohmann::json moved = State()["board"];
  Kill();
  TouchTheTitle();
  EXPECT_EQ(Looks(State()["board"]), Looks(moved));
}

// A cascade cut short by the kill: the kept board opens the rest of it.
TEST_F(KeptPlayFlowTest, ACascadeCutShortFinishesOnTheKeptBoard) {
  StartPlay();
  Tile* empty = nullptr;
  for (Tile* tile : Map()->Tiles())
    if (tile->TileType() == Tile::Type::Safe && !tile->IsMine()) empty = tile;
  ASSERT_NE(empty, nullptr);
  Tap(empty->Row(), empty->Column());
  const int openedAtTheMove = Opened(State()["board"]);
  Step(3.0);  // the cascade runs to its end
  const nlohmann::json finished = State()["board"];
  if (finished["mapState"] != "Playing") GTEST_SKIP() << "the cascade won the board";
  ASSERT_GT(Opened(finished), openedAtTheMove);
  Kill();
  TouchTheTitle();
  EXPECT_EQ(Looks(State()["board"]), Looks(finished));
}

TEST_F(KeptPlayFlowTest, QuitAndPauseKeepTheClockAsItStood) {
  for (const char* save : {R"({"cmd":"pause"})", R"({"cmd":"quit"})"}) {
    StartPlay();
    OpenANumberTile();
    Step(3.0);
    const float time = State()["board"]["playTime"].get<float>();
    Send(save);
    Kill();
    TouchTheTitle();
    EXPECT_NEAR(State()["board"]["playTime"].get<float>(), time, 0.1f) << save;
    // Back to the title for the next row, with nothing kept.
    TapAMine();
    Kill();
  }
}

// A loss followed at once by a kill, before any pause or result window.
TEST_F(KeptPlayFlowTest, AnEndedPlayIsCountedAtOnceAndNeverComesBack) {
  StartPlay();
  OpenANumberTile();
  TapAMine();
  Kill();
  EXPECT_EQ(StoredRecord(MapSize::Easy).playCount, 1);
  const auto kept = StoredKeptPlay();
  EXPECT_TRUE(kept.IsFound() && kept.value.empty()) << "the kept play was dropped with the count";
  TouchTheTitle();
  EXPECT_EQ(Opened(State()["board"]), 0) << "a fresh board";
  EXPECT_LT(State()["board"]["playTime"].get<float>(), 0.1f) << "its clock from zero";
}

TEST_F(KeptPlayFlowTest, ANewSizeReplacesTheKeptPlay) {
  StartPlay();
  OpenANumberTile();
  OpenSettings();
  Click("UI/Setting/TileSelect/Hard");
  CloseSettings();
  Frames(2);
  ASSERT_EQ(Map()->MapSize(), MapSize::Hard);
  Kill();
  TouchTheTitle();
  EXPECT_EQ(Map()->MapSize(), MapSize::Hard);
  EXPECT_EQ(Opened(State()["board"]), 0);
}

// Copy A plays an Easy board while copy B, on the same save, picks Hard,
// switches the sound off and the light down.
TEST_F(KeptPlayFlowTest, AnotherCopysSettingsNeverMoveALoadedBoard) {
  StartPlay();
  OpenANumberTile();
  const float intensity = Game()->DirectionalLight()->Intensity();
  GameStatus other;
  other.Load();
  other.SetCurrentMapSize(MapSize::Hard);
  other.SetSoundOnOff(false);
  other.SetLightLevel(0);
  other.Save();

  // A saves and loads as it always does: a pause and resume, the settings.
  Send(R"({"cmd":"pause"})");
  Send(R"({"cmd":"resume"})");
  OpenSettings();
  EXPECT_TRUE(IsOn("Setting/TileSelect/Easy")) << "A's settings show what A plays";
  CloseSettings();
  Step(0.5);
  EXPECT_EQ(Status().CurrentMapSize(), MapSize::Easy);
  EXPECT_TRUE(Status().SoundOnOff());
  EXPECT_FALSE(Sounding("bgm_0").empty()) << "A applies the sound setting it shows";
  EXPECT_FLOAT_EQ(Game()->DirectionalLight()->Intensity(), intensity);

  TapAMine();
  Step(2.05);
  ASSERT_EQ(Game()->State(), GameState::Result);
  EXPECT_EQ(TextAt("Result/FailWindow/Window/TileSize"), "Easy");
  EXPECT_EQ(StoredRecord(MapSize::Easy).playCount, 1) << "counted under the board's own size";
  EXPECT_EQ(StoredRecord(MapSize::Hard).playCount, 0);
  Click("UI/Result/FailWindow/Window/ReplayButton");
  Frames(2);
  EXPECT_EQ(Map()->MapSize(), MapSize::Easy);
  EXPECT_EQ(Game()->CurrentSceneName().rfind("Map_7X11_", 0), 0u) << Game()->CurrentSceneName();

  // B's choices wait in the store for the next start.
  Kill();
  Frames(1);
  EXPECT_EQ(Status().CurrentMapSize(), MapSize::Hard);
  EXPECT_FALSE(Status().SoundOnOff());
}

// Two copies with a play each: the play moved last is the one kept, and one
// copy's end or pause never drops or overwrites the other's newer play.
TEST_F(KeptPlayFlowTest, ThePlayMovedLastIsKept) {
  StartPlay();
  OpenANumberTile();
  const std::string scene = Game()->CurrentSceneName();
  KeptPlay theirs{MapSize::Easy, scene.back() - '0', 42.0f, Map()->Snapshot()};
  for (auto& cell : theirs.board.cells)
    if (!cell.opened && !cell.flagged) {
      cell.flagged = true;  // a move A never made
      break;
    }
  GameStatus other;
  other.Load();
  other.SetPlayInProgress(theirs);
  ASSERT_TRUE(other.KeepPlayInProgress());

  Step(1.0);
  Send(R"({"cmd":"pause"})");
  Send(R"({"cmd":"resume"})");
  EXPECT_EQ(StoredKeptPlay().value, theirs.Encode()) << "A's pause does not overwrite B's later move";
  TapAMine();
  EXPECT_EQ(StoredKeptPlay().value, theirs.Encode()) << "A's loss drops only A's own play";
  EXPECT_EQ(StoredRecord(MapSize::Easy).playCount, 1);

  Kill();
  TouchTheTitle();
  EXPECT_NEAR(State()["board"]["playTime"].get<float>(), 42.0f, 0.1f);
  EXPECT_EQ(Map()->Snapshot(), theirs.board);
  OpenANumberTile();
  EXPECT_NE(StoredKeptPlay().value, theirs.Encode()) << "this copy's move is now the last";
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
