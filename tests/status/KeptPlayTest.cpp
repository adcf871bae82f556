// The kept play's stored form, and how it sits beside the status in the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StatusTestSupport.h"
#include "engine/save/SaveStore.h"
#include "status/KeptPlay.h"

namespace {

using namespace StatusTesting;
using Orvel::MineSweeper::BoardSnapshot;
using Orvel::MineSweeper::KeptPlay;

// A 3 x 2 board: a flagged mine, an opened tile turned twice, a bare mine.
KeptPlay SmallPlay() {
  KeptPlay play;
  play.size = MapSize::Normal;
  play.layout = 2;
  play.playTime = 83.456f;
  play.board.columns = 3;
  play.board.rows = 2;
  // Each cell lists mine, opened, flagged and turns, row by row, so the bare mine with three turns
  // is index 3, the first cell of the second row.
  play.board.cells = {{true, false, true, 1},  {false, true, false, 2},  {false, false, false, 0},
                      {true, false, false, 3}, {false, false, false, 0}, {false, true, false, 0}};
  return play;
}

TEST(KeptPlayTest, EncodesAsDocumentedAndDecodesBack) {
  const KeptPlay play = SmallPlay();
  const std::vector<std::int32_t> stored = play.Encode();
  // Six header entries come first: format 1, size 1, layout 2, the time in milliseconds (83.456 s
  // gives 83456), then columns and rows. One code per tile follows: mine adds 1, opened 2, flagged
  // 4, and the turns are shifted left by three bits. The second tile, opened and turned twice, is
  // 2 + (2 << 3) = 18.
  EXPECT_EQ(stored, (std::vector<std::int32_t>{1, 1, 2, 83456, 3, 2, 1 | 4 | 8, 2 | 16, 0, 1 | 24, 0, 2}));
  std::string problem;
  const auto decoded = KeptPlay::Decode(stored, problem);
  ASSERT_TRUE(decoded) << problem;
  EXPECT_EQ(decoded->board, play.board);
  EXPECT_EQ(decoded->size, play.size);
  EXPECT_EQ(decoded->layout, play.layout);
  // The time is stored in whole milliseconds, so it comes back only to within half of one.
  EXPECT_NEAR(decoded->playTime, play.playTime, 0.0005f);
}

TEST(KeptPlayTest, RefusesWhatNoBuildWrites) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> stored;
    const char* problem;
  };
  const std::vector<std::int32_t> good = SmallPlay().Encode();
  // Changes one entry of a valid play, so a row fails for that entry alone. Tiles start at index
  // 6, which makes index 8 the tile that the messages call 2, counted from zero.
  auto with = [&](std::size_t index, std::int32_t value) {
    std::vector<std::int32_t> v = good;
    v[index] = value;
    return v;
  };
  // The largest valid tile code is 7 + 24 = 31, so 32 is the first unknown one. The huge board has
  // 3 * 2^30 tiles, a product that does not fit in 32 bits.
  const Row rows[] = {
      {"empty", {}, "holds no play"},
      {"a newer format", with(0, 2), "is of format 2, not 1"},
      {"a cut header", {1, 0, 1}, "has 3 entries, fewer than its header"},
      {"no board size", with(1, 3), "has the size 3, not 0, 1 or 2"},
      {"layout 0", with(2, 0), "has the layout 0, not 1 to 3"},
      {"a negative time", with(3, -5), "has a negative time, -5 ms"},
      {"no columns", with(4, 0), "has a board of 0 x 2"},
      {"a huge board", with(5, 1 << 30), "has a board of 3 x 1073741824"},
      {"a tile short", std::vector<std::int32_t>(good.begin(), good.end() - 1), "has 5 tiles for a board of 3 x 2"},
      {"an unknown tile code", with(8, 32), "has the tile code 32"},
      {"an opened mine", with(8, 1 | 2), "has tile 2 opened with a mine"},
      {"an opened flag", with(8, 2 | 4), "has tile 2 opened with a flag"},
  };
  for (const Row& row : rows) {
    std::string problem;
    EXPECT_FALSE(KeptPlay::Decode(row.stored, problem)) << row.name;
    EXPECT_EQ(problem, row.problem) << row.name;
  }
}

using KeptPlayStoreTest = StatusTest;

TEST_F(KeptPlayStoreTest, AStoreWithoutOneLoadsAsBeforeAndABrokenOneIsSaidAndLeft) {
  SaveAsAnEarlierStart(PlayedStatus());
  GameStatus status;
  status.Load();
  EXPECT_FALSE(status.TakeKeptPlay()) << "a store from before holds no kept play";

  // Written straight to the store after Load(), so TakeKeptPlay() has to read the store when it is
  // called to notice it.
  Engine::Saves().SaveIntList("KeptPlay", std::vector<std::int32_t>{1, 7});
  EXPECT_FALSE(status.TakeKeptPlay());
  EXPECT_TRUE(log_.Contains("Stored \"KeptPlay\" has 2 entries, fewer than its header; starting a new board"));
  status.Save();
  EXPECT_EQ(Engine::Saves().LoadIntList("KeptPlay", {}), (std::vector<std::int32_t>{1, 7}))
      << "a save without a play leaves what it could not read";
}

// A build that does not know the key loads and saves around it; this one's
// status keys are untouched by keeping a play.
TEST_F(KeptPlayStoreTest, TheKeptPlayLivesBesideTheStatusKeys) {
  SaveAsAnEarlierStart(PlayedStatus());
  GameStatus status;
  status.Load();
  status.SetPlayInProgress(SmallPlay());
  ASSERT_TRUE(status.KeepPlayInProgress());
  EXPECT_EQ(LoadedFresh(), PlayedStatus());

  // Its Save() must not treat having no play set as a request to drop the stored one.
  GameStatus unaware;  // knows nothing of a play in progress
  unaware.Load();
  unaware.Save();
  EXPECT_EQ(Engine::Saves().LoadIntList("KeptPlay", {}), SmallPlay().Encode());

  GameStatus next;
  next.Load();
  const auto taken = next.TakeKeptPlay();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->board, SmallPlay().board);
}

// The end of a play: the record and the dropped kept play in one save.
TEST_F(KeptPlayStoreTest, AFinishedPlayIsCountedAndDroppedTogether) {
  GameStatus status;
  status.Load();
  status.SetPlayInProgress(SmallPlay());
  ASSERT_TRUE(status.KeepPlayInProgress());
  status.UpdateResult(MapSize::Normal, false);
  // Setting nullopt explicitly drops the stored play at the next save, whereas never setting one
  // leaves it alone. It comes before Save() so that the count and the drop go out together.
  status.SetPlayInProgress(std::nullopt);
  status.Save();
  EXPECT_EQ(LoadedFresh().records[MapSize::Normal].playCount, 1);
  // The fallback {0} differs from the expected empty list, so a missing key would fail here:
  // dropping a play stores an empty list.
  EXPECT_EQ(Engine::Saves().LoadIntList("KeptPlay", {0}), std::vector<std::int32_t>{});
}

}  // namespace
