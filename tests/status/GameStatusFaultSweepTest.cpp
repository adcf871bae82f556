// One save, and one start, with a fault at every position in turn: the Nth
// memory allocation of SQLite or the Nth call of the disk fails, once or from
// then on. Whatever N, the file holds the record as it was or the record as
// saved, never a third; a save that failed is retried with nothing lost and
// nothing counted twice; a start that could not read moves nothing aside.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "SqliteFaults.h"
#include "StatusTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace StatusTesting;
using namespace SaveStoreTesting;
using SqliteFaults::Countdown;
using SqliteFaults::Repeat;
using SqliteFaults::StoredRows;

// Years of plays, the light at 2, on Easy.
StatusValues Seasoned() {
  StatusValues values = PlayedStatus();
  values.currentMapSize = MapSize::Easy;
  values.lightLevel = 2;
  values.records = {{MapSize::Easy, {500, 300, 21.5f, 36000.0f}},
                    {MapSize::Normal, {120, 60, 55.25f, 9000.0f}},
                    {MapSize::Hard, {40, 10, 140.0f, 7000.0f}}};
  return values;
}

// A play in progress on Easy with `opened` tiles open.
Orvel::MineSweeper::KeptPlay APlay(int opened) {
  Orvel::MineSweeper::KeptPlay play;
  play.layout = 2;
  play.playTime = 12.5f;
  play.board.columns = 7;
  play.board.rows = 11;
  play.board.cells.resize(77);
  for (int i = 0; i < 10; ++i) play.board.cells[i * 7].mine = true;
  for (int i = 0; i < opened; ++i) play.board.cells[i * 7 + 3].opened = true;
  return play;
}

enum class Fault { Memory, Disk };

struct SweepCase {
  const char* name;
  Fault fault;
  Repeat repeat;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

class FaultSweep : public StatusTest, public ::testing::WithParamInterface<SweepCase> {
 protected:
  FaultSweep() {
    if (GetParam().fault == Fault::Memory) allocator_ = std::make_unique<SqliteFaults::FailingAllocator>();
    else disk_ = std::make_unique<SqliteFaults::FaultyDisk>();
  }
  ~FaultSweep() override {
    Engine::CloseSaves();
    Faults().Disarm();
  }

  Countdown& Faults() {
    return GetParam().fault == Fault::Memory ? SqliteFaults::FailingAllocator::Faults()
                                             : SqliteFaults::FaultyDisk::Faults();
  }

  // A fresh save folder holding Seasoned(), as a copy of the game that has
  // loaded it, won a play on Easy and turned the light down sees it, and
  // after another copy has since lost a play on Hard (so that the save must
  // read the file again, not its cache).
  std::unique_ptr<GameStatus> Prepare(long position) {
    Engine::CloseSaves();
    folder_path_ = scratch_ / fmt::format("at-{}", position);
    std::error_code ec;
    fs::remove_all(folder_path_, ec);
    Engine::SetSaveFolder(folder_path_);
    SaveAsAnEarlierStart(Seasoned());
    auto status = std::make_unique<GameStatus>();
    status->Load();
    status->SetPlayTimeSource([] { return 19.75f; });
    status->UpdateResult(true);
    status->SetLightLevel(0);
    status->SetPlayInProgress(APlay(1));
    {
      Engine::SaveStore other(folder_path_);
      auto counts = other.LoadIntList("PlayCount", {});
      auto totals = other.LoadFloatList("TotalPlayTime", {});
      Engine::SaveStore::Batch batch(other);
      counts.at(2) += 1;
      totals.at(2) += 30.0f;
      other.SaveIntList("PlayCount", counts);
      other.SaveFloatList("TotalPlayTime", totals);
      EXPECT_TRUE(batch.Commit());
    }
    return status;
  }

  // Runs `save` without a fault, then with a fault at every position in
  // turn: the file must hold the rows as before or as without a fault, and
  // `save` once more must leave exactly the latter.
  void Sweep(const std::function<void(GameStatus&)>& before, const std::function<void(GameStatus&)>& save) {
    Engine::SetLogQuiet(true);
    auto status = Prepare(0);
    before(*status);
    save(*status);
    const auto saved = Rows();
    long positions = 0;
    for (long n = 1;; ++n) {
      status = Prepare(n);
      before(*status);
      const auto old = Rows();
      Faults().Arm(n, GetParam().repeat);
      save(*status);
      Faults().Disarm();
      const bool fired = Faults().Fired();
      const auto after = Rows();
      ASSERT_TRUE(after == old || after == saved)
          << "a third record after a fault at position " << n << " (" << Faults().FirstFailed() << ")";
      // The game saves again at its next pause, quit or move.
      save(*status);
      ASSERT_EQ(Rows(), saved) << "the save after a fault at position " << n << " (" << Faults().FirstFailed()
                               << ") did not mend it";
      ASSERT_TRUE(FilesStartingWith(folder_path_, "save.db.broken-").empty()) << "moved aside at position " << n;
      Engine::CloseSaves();
      std::error_code ec;
      fs::remove_all(folder_path_, ec);
      if (!fired) break;
      positions = n;
    }
    EXPECT_GT(positions, 3) << "the faults never reached the save";
    std::printf("%ld positions\n", positions);
  }

  std::vector<std::string> Rows() const { return StoredRows((folder_path_ / "save.db").string()); }

  // In memory where there is a tmpfs: a sweep is thousands of synced saves.
  TempFolder scratch_{fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()};
  fs::path folder_path_;
  std::unique_ptr<SqliteFaults::FailingAllocator> allocator_;
  std::unique_ptr<SqliteFaults::FaultyDisk> disk_;
};

TEST_P(FaultSweep, OneSaveLeavesTheOldRecordOrTheNewOneAndARetryMendsTheRest) {
  {
    // What the save must write, on top of what is stored.
    auto status = Prepare(0);
    status->Save();
    Engine::CloseSaves();
    GameStatus reloaded;
    reloaded.Load();
    ASSERT_EQ(reloaded.mapRecords.at(MapSize::Easy), (Record{501, 301, 19.75f, 36019.75f}));
    ASSERT_EQ(reloaded.mapRecords.at(MapSize::Hard).playCount, 41) << "the other copy's play";
    ASSERT_EQ(reloaded.LightLevel(), 0);
    ASSERT_EQ(reloaded.TakeKeptPlay(), APlay(1));
  }
  Sweep([](GameStatus&) {}, [](GameStatus& status) { status.Save(); });
}

// The play in progress, kept after each move, has the same guarantee.
TEST_P(FaultSweep, OneKeptMoveLeavesTheOldPlayOrTheNewOne) {
  Sweep(
      [](GameStatus& status) {
        status.Save();
        status.SetPlayInProgress(APlay(2));
      },
      [](GameStatus& status) { status.KeepPlayInProgress(); });
}

// A start that meets a failing read of save.db or its WAL (or no memory): the
// file stays where it is, and the first save that can read merges this
// game's play into what is stored.
TEST_P(FaultSweep, AStartThatCannotReadMovesNothingAsideAndLosesNothing) {
  if (disk_) {
    disk_.reset();
    disk_ = std::make_unique<SqliteFaults::FaultyDisk>(/*readsOnly=*/true);
  }
  Engine::SetLogQuiet(true);
  long positions = 0;
  for (long n = 1;; ++n) {
    Engine::CloseSaves();
    folder_path_ = scratch_ / fmt::format("start-{}", n);
    Engine::SetSaveFolder(folder_path_);
    fs::create_directories(folder_path_);
    // A connection left open keeps the last save in the WAL, so the start reads both files.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder_path_ / "save.db").c_str(), &holder, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              "unix"),
              SQLITE_OK);
    sqlite3_exec(holder, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    SaveAsAnEarlierStart(Seasoned());
    Engine::CloseSaves();
    const auto before = Rows();

    GameStatus status;
    Faults().Arm(n, GetParam().repeat);
    status.Load();
    Faults().Disarm();
    const bool fired = Faults().Fired();
    if (GetParam().repeat == Repeat::Once) {
      EXPECT_EQ(ValuesOf(status), Seasoned()) << "one failed read at position " << n << " was not read again";
    }
    EXPECT_EQ(Rows(), before) << "position " << n;
    status.SetPlayTimeSource([] { return 8.0f; });
    status.UpdateResult(false);
    status.Save();
    Engine::CloseSaves();
    EXPECT_TRUE(FilesStartingWith(folder_path_, "save.db.broken-").empty()) << "moved aside at position " << n;
    StatusValues expected = Seasoned();
    expected.records[MapSize::Easy].playCount += 1;
    expected.records[MapSize::Easy].totalPlayTime += 8.0f;
    sqlite3_close_v2(holder);
    EXPECT_EQ(LoadedFresh(), expected) << "after a failed read at position " << n;
    if (!fired) break;
    positions = n;
  }
  EXPECT_GT(positions, 3) << "the faults never reached the start";
  std::printf("%ld positions\n", positions);
}

const SweepCase kSweeps[] = {
    {"MemoryFailsOnce", Fault::Memory, Repeat::Once},
    {"MemoryFailsFromThenOn", Fault::Memory, Repeat::FromThenOn},
    {"DiskFailsOnce", Fault::Disk, Repeat::Once},
    {"DiskFailsFromThenOn", Fault::Disk, Repeat::FromThenOn},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
