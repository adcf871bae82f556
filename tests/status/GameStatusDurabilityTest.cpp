// A process killed in the middle of a save must leave the last complete save:
// every key from one and the same Save(), never a mix, never a broken file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "StatusTestSupport.h"

namespace {

using namespace StatusTesting;

// Every value derives from the iteration, and most change from one to the next.
StatusValues ValuesFor(int i) {
  StatusValues values;
  values.currentMapSize = static_cast<MapSize>(i % 3);
  values.lightLevel = (i / 3) % 3;
  values.soundOnOff = i % 2 == 0;
  values.helpPlayed = i % 2 == 1;
  values.reviewRequested = (i / 2) % 2 == 1;
  values.nickname = "player-" + std::to_string(i);
  for (int s = 0; s < 3; ++s)
    values.records[static_cast<MapSize>(s)] = {i + s, i, static_cast<float>(i) + 0.5f * s, 2.0f * i};
  return values;
}

[[noreturn]] void SaveForever(int from) {
  Engine::SetLogQuiet(true);
  GameStatus status;
  status.Load();
  for (int i = from;; ++i) {
    Apply(status, ValuesFor(i));
    status.Save();
  }
}

bool EveryKeyIsStored(Engine::SaveStore& store) {
  for (const char* key : {"CurrentMapSize", "LightLevel"})
    if (!store.TryLoadInt(key).IsFound()) return false;
  for (const char* key : {"SoundOnOff", "HelpPlayed", "ReviewRequested"})
    if (!store.TryLoadBool(key).IsFound()) return false;
  for (const char* key : {"PlayCount", "PlayWin"})
    if (!store.TryLoadIntList(key).IsFound()) return false;
  for (const char* key : {"BestPlayTime", "TotalPlayTime"})
    if (!store.TryLoadFloatList(key).IsFound()) return false;
  return store.TryLoadString("Nickname").IsFound();
}

using GameStatusDurabilityTest = StatusTest;

TEST_F(GameStatusDurabilityTest, KilledWhileSavingLeavesOneWholeEarlierSave) {
  constexpr int kKills = 60;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(18);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  SaveAsAnEarlierStart(ValuesFor(0));
  // A child needs a load and a first save before it can be killed mid-save;
  // on a loaded machine (or under a sanitizer) that takes longer, so the kills
  // start after the time one of them takes here.
  const auto firstSaveStart = std::chrono::steady_clock::now();
  {
    GameStatus first;
    first.Load();
    Apply(first, ValuesFor(0));
    first.Save();
  }
  const auto firstSave =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - firstSaveStart);
  std::uniform_int_distribution<long> delayMicroseconds(firstSave.count() + 1000, firstSave.count() + 30000);
  int lastSaved = 0;
  int roundsWithProgress = 0;
  int kills = 0;
  while (kills < kKills && std::chrono::steady_clock::now() < deadline) {
    Engine::CloseSaves();  // the child must not share the parent's connection
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(lastSaved + 1);

    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ++kills;

    log_.Clear();
    ASSERT_TRUE(EveryKeyIsStored(Engine::Saves())) << "after kill " << kills;
    const int saved = Engine::Saves().LoadIntList("PlayWin", {}).at(0);
    GameStatus loaded;
    loaded.Load();
    ASSERT_EQ(ValuesOf(loaded), ValuesFor(saved)) << "after kill " << kills;
    ASSERT_EQ(log_.Messages().size(), 22u)
        << "unexpected log line after kill " << kills << ": " << log_.Messages().back();
    ASSERT_GE(saved, lastSaved);
    if (saved > lastSaved) ++roundsWithProgress;
    lastSaved = saved;
  }
  EXPECT_GE(kills, 50);
  // Most kills must land while the child was saving, not before its first save.
  EXPECT_GE(roundsWithProgress, kills / 2);
}

}  // namespace
