// A save folder that cannot take a save: read-only from the start, full, or
// removed while the game runs. The game goes on, says once that it cannot
// save, keeps the status in memory and writes all of it at the next regular
// save (settings close, pause or quit) that works.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "FlowFixture.h"
#include "SaveStoreTestSupport.h"
#include "engine/Logger.h"

namespace Orvel::MineSweeper::testing {
namespace {

namespace fs = std::filesystem;

using SaveStoreTesting::CountContaining;
using SaveStoreTesting::FileSizeLimit;
using SaveStoreTesting::kNobody;

enum class Fault { ReadOnlyFromTheStart, Full, Removed, RemovedAndBlocked };
enum class Save { SettingsClose, Pause, Quit };

struct FaultCase {
  const char* name;
  Fault fault;
  bool savesFail;  // false: the store recovers by itself at the first save
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Save save, std::ostream* os) { *os << static_cast<int>(save); }

const FaultCase kFaults[] = {
    {"ReadOnlyFromTheStart", Fault::ReadOnlyFromTheStart, true},
    {"Full", Fault::Full, true},
    {"Removed", Fault::Removed, false},
    {"RemovedAndAFileInItsPlace", Fault::RemovedAndBlocked, true},
};

// Root may write anywhere: the read-only case runs the game as nobody.
class Unprivileged {
 public:
  Unprivileged() { active_ = geteuid() == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0; }
  ~Unprivileged() {
    if (!active_) return;
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
  }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

std::string AllLines(const Engine::LogCapture& log) {
  std::string all;
  for (const auto& m : log.Messages()) all += "\n  " + m;
  return all;
}

class HostileSaveFolderTest : public FlowTest, public ::testing::WithParamInterface<std::tuple<FaultCase, Save>> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ms3d-hostile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    saveDir_ = root_ / "saves";
    Engine::SetLogQuiet(true);
    FlowTest::SetUp();
  }
  void TearDown() override {
    FlowTest::TearDown();
    std::error_code ec;
    fs::remove_all(root_, ec);
    Engine::SetLogQuiet(false);
  }

  // An earlier session's save, then a folder nobody may write into.
  void StartOnReadOnlyFolder(std::unique_ptr<Unprivileged>& nobody) {
    StartPlay();
    Send(R"({"cmd":"quit"})");
    Engine::World::Reset();
    Engine::CloseSaves();
    for (const auto& entry : fs::recursive_directory_iterator(saveDir_))
      ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(saveDir_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(saveDir_.c_str(), 0555), 0);
    nobody = std::make_unique<Unprivileged>();
    if (!nobody->Active()) GTEST_SKIP() << "needs root to act as another user";
    Boot(backend_->Screen().width, backend_->Screen().height);
  }

  void Break(Fault fault, std::unique_ptr<FileSizeLimit>& limit) {
    switch (fault) {
      case Fault::ReadOnlyFromTheStart: return;
      case Fault::Full: limit = std::make_unique<FileSizeLimit>(1024); return;
      case Fault::Removed: fs::remove_all(saveDir_); return;
      case Fault::RemovedAndBlocked:
        fs::remove_all(saveDir_);
        std::ofstream(saveDir_) << "a file where the save folder was";
        return;
    }
  }

  void Repair(Fault fault, std::unique_ptr<FileSizeLimit>& limit) {
    switch (fault) {
      case Fault::ReadOnlyFromTheStart: ASSERT_EQ(chmod(saveDir_.c_str(), 0755), 0); return;
      case Fault::Full: limit->Lift(); return;
      case Fault::Removed: return;
      case Fault::RemovedAndBlocked: fs::remove(saveDir_); return;
    }
  }

  // Loses a play by tapping a mine, so the records change, and starts the next one.
  void LoseAPlay() {
    Step(0.4);  // a closed settings window holds the board a third of a second
    Tile* mine = nullptr;
    for (Tile* tile : Map()->Tiles())
      if (tile->IsMine()) mine = tile;
    ASSERT_NE(mine, nullptr);
    Tap(mine->Row(), mine->Column());
    ASSERT_EQ(Map()->GetMapState(), MapState::Fail);
    Step(2.05);
    ASSERT_EQ(Game()->State(), GameState::Result);
    Click("UI/Result/FailWindow/Window/ReplayButton");
    Frames(2);
    ASSERT_EQ(Game()->State(), GameState::Play);
  }

  void OpenAndCloseSettings(const char* toggle) {
    Click("UI/Play/Setup");
    ASSERT_EQ(Game()->State(), GameState::Setting);
    if (toggle) Click(toggle);
    Click("UI/Setting/ButtonClose");
    ASSERT_EQ(Game()->State(), GameState::Play);
  }

  void SaveBy(Save save) {
    switch (save) {
      case Save::SettingsClose: return OpenAndCloseSettings(nullptr);
      case Save::Pause:
        Send(R"({"cmd":"pause"})");
        Send(R"({"cmd":"resume"})");
        return;
      case Save::Quit: Send(R"({"cmd":"quit"})"); return;
    }
  }

  // The game still takes touches: a closed safe tile opens.
  void ExpectTheGameGoesOn() {
    Step(0.4);
    Tile* safe = nullptr;
    for (Tile* tile : Map()->Tiles())
      if (!tile->IsMine() && !tile->IsDestroyed() && !tile->HasFlag()) safe = tile;
    ASSERT_NE(safe, nullptr);
    Tap(safe->Row(), safe->Column());
    EXPECT_TRUE(safe->IsDestroyed());
    EXPECT_EQ(Game()->State(), GameState::Play);
  }

  static void ExpectSameStatus(const GameStatus& saved, const GameStatus& memory) {
    EXPECT_EQ(saved.CurrentMapSize(), memory.CurrentMapSize());
    EXPECT_EQ(saved.LightLevel(), memory.LightLevel());
    EXPECT_EQ(saved.SoundOnOff(), memory.SoundOnOff());
    EXPECT_EQ(saved.HelpPlayed(), memory.HelpPlayed());
    EXPECT_EQ(saved.ReviewRequested(), memory.ReviewRequested());
    EXPECT_EQ(saved.Nickname(), memory.Nickname());
    EXPECT_TRUE(saved.mapRecords == memory.mapRecords);
  }

  fs::path root_;
};

TEST_P(HostileSaveFolderTest, TheGameGoesOnAndTheNextWorkingSaveWritesEverything) {
  const auto [fault, save] = GetParam();
  std::unique_ptr<Unprivileged> nobody;
  std::unique_ptr<FileSizeLimit> limit;
  if (fault.fault == Fault::ReadOnlyFromTheStart) {
    StartOnReadOnlyFolder(nobody);
    if (IsSkipped() || HasFatalFailure()) return;
  }
  StartPlay();
  Engine::LogCapture log;
  Break(fault.fault, limit);

  // Two regular saves meet the broken folder; the status changes before each.
  LoseAPlay();
  OpenAndCloseSettings("UI/Setting/Brightness/Bright");
  LoseAPlay();
  SaveBy(Save::Pause);
  EXPECT_EQ(CountContaining(log, "Cannot save"), fault.savesFail ? 1u : 0u) << AllLines(log);
  ExpectTheGameGoesOn();
  const GameStatus& memory = *Game()->GameStatus();
  EXPECT_EQ(memory.GetMapRecord(MapSize::Easy).playCount, 2);
  EXPECT_EQ(memory.LightLevel(), 2);

  Repair(fault.fault, limit);
  SaveBy(save);
  EXPECT_EQ(CountContaining(log, "Cannot save"), fault.savesFail ? 1u : 0u) << AllLines(log);
  EXPECT_EQ(CountContaining(log, "works again"), fault.savesFail ? 1u : 0u) << AllLines(log);

  // What reached the disk, read by a store of its own.
  Engine::CloseSaves();
  GameStatus saved;
  saved.Load();
  ExpectSameStatus(saved, memory);
}

using FaultAndSave = std::tuple<FaultCase, Save>;

std::string CaseName(const ::testing::TestParamInfo<FaultAndSave>& info) {
  static const char* const saves[] = {"SettingsClose", "Pause", "Quit"};
  return std::string(std::get<0>(info.param).name) + "_ThenSavedBy" + saves[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileSaveFolderTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(Save::SettingsClose, Save::Pause, Save::Quit)),
                         CaseName);

}  // namespace
}  // namespace Orvel::MineSweeper::testing
