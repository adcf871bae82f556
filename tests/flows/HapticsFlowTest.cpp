// What a player feels: a tick when a held tile's flag goes in or comes out, a
// heavy knock when a mine goes off, and nothing once sound is switched off.
#include "FlowFixture.h"

namespace Orvel::MineSweeper::testing {
namespace {

class HapticsFlowTest : public FlowTest {
 protected:
  void Hold(const Tile& tile) {
    const glm::vec2 at = ScreenOf(tile.Row(), tile.Column());
    Pointer("down", at);
    Step(0.6);
    Pointer("up", at);
    Frames(1);
  }
  const std::vector<std::vector<int>>& Felt() const { return backend_->Vibrations(); }
};

TEST_F(HapticsFlowTest, AFlagTicksEachWayAndAMineKnocks) {
  StartPlay();
  Tile* mine = LastMine();
  ASSERT_NE(mine, nullptr);
  Hold(*mine);
  ASSERT_TRUE(mine->HasFlag());
  ASSERT_EQ(Felt().size(), 1u);
  const std::vector<int> tick = Felt()[0];
  Hold(*mine);
  ASSERT_FALSE(mine->HasFlag());
  ASSERT_EQ(Felt().size(), 2u);
  EXPECT_EQ(Felt()[1], tick);
  ASSERT_FALSE(tick.empty());
  EXPECT_LE(tick[0], 50) << "a flag's tick is brief";

  TapAMine();
  ASSERT_EQ(Felt().size(), 3u);
  const std::vector<int>& knock = Felt()[2];
  int knockOn = 0;
  for (size_t i = 0; i < knock.size(); i += 2) knockOn += knock[i];
  EXPECT_GT(knockOn, 4 * tick[0]) << "a mine is felt longer than a flag";
  Step(3.0);  // the result window and its sounds add nothing
  EXPECT_EQ(Felt().size(), 3u);
}

TEST_F(HapticsFlowTest, TheSoundSwitchAlsoSilencesTheBuzz) {
  StartPlay();
  Game()->GameStatus()->SetSoundOnOff(false);
  Tile* mine = LastMine();
  ASSERT_NE(mine, nullptr);
  Hold(*mine);
  Hold(*mine);
  TapAMine();
  EXPECT_TRUE(Felt().empty());
}

}  // namespace
}  // namespace Orvel::MineSweeper::testing
