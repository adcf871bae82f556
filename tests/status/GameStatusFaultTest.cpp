// Faults that used to cost the player plays or settings: a second copy of the
// game (or a second tab) on the same save, a file or folder that was read-only,
// a storage that refuses to read, a hostile record, a count at its limit, a
// full disk. Each row plays and saves as the game does, then the stored status
// is loaded again and must hold every finished play and the last setting changed.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <memory>

#include "StatusTestSupport.h"
#include "engine/save/KeyValueStorage.h"
#include "engine/save/RecordSaveMedium.h"

namespace {

namespace fs = std::filesystem;
using namespace StatusTesting;
using namespace SaveStoreTesting;

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr float kMaxTime = std::numeric_limits<float>::max();

// A play finished on the current size, as the game manager reports it.
void Finish(GameStatus& status, bool win, float seconds) {
  status.SetPlayTimeSource([seconds] { return seconds; });
  status.UpdateResult(win);
}

// PlayedStatus() plays on Normal: {4 plays, 3 wins, best 83.456 s, 402 s in all}.
StatusValues PlayedWithNormal(Record normal) {
  StatusValues values = PlayedStatus();
  values.records[MapSize::Normal] = normal;
  return values;
}

StatusValues FirstStartWithEasy(Record easy) {
  StatusValues values;
  values.lightLevel = 1;
  values.soundOnOff = true;
  values.records = {{MapSize::Easy, easy}, {MapSize::Normal, {0, 0, -1, 0}}, {MapSize::Hard, {0, 0, -1, 0}}};
  return values;
}

class GameStatusFaultTest : public StatusTest {
 public:
  using StatusTest::folder_;
  using StatusTest::log_;

  ~GameStatusFaultTest() override { Engine::UseSaveMedium({}); }

  // The browser's record, kept in memory across the stores this test opens.
  void UseBrowserRecord() {
    Engine::UseSaveMedium(
        [storage = storage_](const fs::path&) { return std::make_unique<Engine::RecordSaveMedium>(storage, "save"); });
  }

  // Lets the unprivileged user of RunUnprivileged own the save folder and its files.
  void HandFolderToNobody(const fs::path& folder) {
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) HandToUnprivileged(entry.path());
    HandToUnprivileged(folder);
  }

  std::shared_ptr<Engine::MemoryStorage> storage_ = std::make_shared<Engine::MemoryStorage>();
};

struct FaultRow {
  const char* name;
  // Makes the fault, plays and saves; returns what must be stored afterwards.
  std::function<StatusValues(GameStatusFaultTest&)> run;
  const char* logLine;  // said exactly once, or nothing
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

// Loads, loses one play on Normal and switches the light off, as a second
// copy started while the first one runs.
std::string SecondCopyPlays() {
  Engine::SetLogQuiet(true);
  GameStatus second;
  second.Load();
  Finish(second, false, 10.0f);
  second.SetLightLevel(0);
  second.Save();
  Engine::CloseSaves();
  return "";
}

StatusValues TwoCopiesInterleave(GameStatusFaultTest&) {
  SaveAsAnEarlierStart(PlayedStatus());
  GameStatus first;
  first.Load();
  Engine::CloseSaves();  // the second copy has a connection of its own
  EXPECT_EQ(RunInChild(SecondCopyPlays), "");
  Finish(first, true, 50.0f);
  first.Save();
  EXPECT_EQ(first.GetMapRecord(MapSize::Normal).playCount, 6) << "the save takes in the other copy's plays";
  EXPECT_EQ(first.LightLevel(), PlayedStatus().lightLevel) << "but applies its own light until the next start";
  first.SetSoundOnOff(true);
  first.Save();
  StatusValues expected = PlayedWithNormal({6, 4, 50.0f, 462.0f});
  expected.lightLevel = 0;
  expected.soundOnOff = true;
  return expected;
}

StatusValues TwoTabsInterleave(GameStatusFaultTest& test) {
  test.UseBrowserRecord();
  SaveAsAnEarlierStart(PlayedStatus());
  GameStatus first, second;
  first.Load();
  second.Load();
  Finish(second, false, 10.0f);
  second.SetLightLevel(0);
  second.Save();
  Finish(first, true, 50.0f);
  first.Save();
  first.Load();  // the tab comes back to the front
  second.Load();
  EXPECT_TRUE(first.mapRecords == second.mapRecords);
  EXPECT_NE(first.LightLevel(), second.LightLevel()) << "each tab applies its own light";
  StatusValues expected = PlayedWithNormal({6, 4, 50.0f, 462.0f});
  expected.lightLevel = 0;
  return expected;
}

// Both copies finish plays and save as fast as they can, at the same time.
StatusValues TwoCopiesSaveAtOnce(GameStatusFaultTest&) {
  constexpr int kRounds = 40;
  SaveAsAnEarlierStart(PlayedStatus());
  Engine::CloseSaves();
  Engine::SetLogQuiet(true);
  const pid_t child = fork();
  if (child == 0) {
    GameStatus second;
    second.Load();
    for (int i = 0; i < kRounds; ++i) {
      Finish(second, true, 90.0f);
      second.Save();
    }
    _exit(0);
  }
  GameStatus first;
  first.Load();
  for (int i = 0; i < kRounds; ++i) {
    Finish(first, false, 1.0f);
    first.Save();
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return PlayedWithNormal({4 + 2 * kRounds, 3 + kRounds, 83.456f, 402.0f + kRounds * 91.0f});
}

// Opened while save.db was 0444, SQLite leaves save.db-shm 0444 too.
StatusValues ReadOnlyOnceThenWritable(GameStatusFaultTest& test) {
  SaveAsAnEarlierStart(PlayedStatus());
  Engine::CloseSaves();
  const fs::path folder = test.folder_.Path();
  test.HandFolderToNobody(folder);
  EXPECT_EQ(RunUnprivileged([&]() -> std::string {
              Engine::SetLogQuiet(true);
              Engine::LogCapture log;
              const fs::path file = folder / "save.db";
              if (chmod(file.c_str(), 0444) != 0) return "chmod failed";
              {
                GameStatus readOnly;
                readOnly.Load();
                Finish(readOnly, false, 10.0f);
                readOnly.Save();  // fails: the file is read-only
                Engine::CloseSaves();
              }
              struct stat shm {};
              if (stat((folder / "save.db-shm").c_str(), &shm) != 0 || (shm.st_mode & 0222) != 0)
                return "no read-only save.db-shm was left: the fault did not happen";
              if (chmod(file.c_str(), 0644) != 0) return "chmod failed";
              GameStatus later;
              later.Load();
              Finish(later, false, 10.0f);
              later.Save();
              Engine::CloseSaves();
              if (CountContaining(log, "writable again") != 1) return "the repair was not logged once";
              if (CountContaining(log, "Cannot save") != 1) return "more saves failed than the read-only one";
              return "";
            }),
            "");
  return PlayedWithNormal({5, 3, 83.456f, 412.0f});
}

// save.db holds 4 plays on Normal, save.db-wal 3 more, and the folder is
// read-only, so the WAL cannot be read without its index.
StatusValues HiddenWal(GameStatusFaultTest& test) {
  SaveAsAnEarlierStart(PlayedStatus());
  Engine::CloseSaves();
  const fs::path original = test.folder_ / "save.db";
  sqlite3* holder = nullptr;  // an open connection keeps the WAL from being folded in
  EXPECT_EQ(sqlite3_open(original.c_str(), &holder), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM entries", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    GameStatus second;
    second.Load();
    for (int i = 0; i < 3; ++i) Finish(second, false, 10.0f);
    second.Save();
    Engine::CloseSaves();
  }
  const fs::path folder = test.folder_ / "read-only";
  fs::create_directory(folder);
  fs::copy_file(original, folder / "save.db");
  fs::copy_file(test.folder_ / "save.db-wal", folder / "save.db-wal");
  sqlite3_close(holder);
  EXPECT_GT(fs::file_size(folder / "save.db-wal"), 0u);
  Engine::SetSaveFolder(folder);
  test.HandFolderToNobody(folder);
  EXPECT_EQ(RunUnprivileged([&]() -> std::string {
              Engine::SetLogQuiet(true);
              Engine::LogCapture log;
              if (chmod(folder.c_str(), 0555) != 0) return "chmod failed";
              GameStatus status;
              status.Load();
              if (CountContaining(log, "newer saves") != 1) return "the hidden WAL was not reported once";
              Finish(status, false, 10.0f);
              status.Save();
              if (chmod(folder.c_str(), 0755) != 0) return "chmod failed";
              status.Save();
              Engine::CloseSaves();
              if (CountContaining(log, "works again") != 1) return "the save did not work again";
              return "";
            }),
            "");
  return PlayedWithNormal({8, 3, 83.456f, 442.0f});
}

// getItem throws: the stored record of the earlier plays must survive.
StatusValues StorageRefusesToRead(GameStatusFaultTest& test) {
  test.UseBrowserRecord();
  SaveAsAnEarlierStart(PlayedStatus());
  Engine::CloseSaves();
  test.storage_->RefuseReads(true);
  GameStatus status;
  status.Load();
  Finish(status, false, 10.0f);  // on Easy: the defaults are all this tab could read
  status.Save();
  status.Save();
  test.storage_->RefuseReads(false);
  status.Save();
  StatusValues expected = PlayedStatus();
  expected.records[MapSize::Easy] = {11, 7, 35.25f, 610.5f};
  return expected;
}

StatusValues DeepRecord(GameStatusFaultTest& test) {
  test.UseBrowserRecord();
  test.storage_->Set("save", R"({"format": "minesweeper3d save", "version": 1, "entries": {"k": )" +
                                 std::string(30000, '[') + std::string(30000, ']') + "}}");
  GameStatus status;
  status.Load();
  Finish(status, false, 10.0f);
  status.Save();
  EXPECT_EQ(test.storage_->Values().size(), 2u) << "the deep record is kept aside";
  return FirstStartWithEasy({1, 0, -1.0f, 10.0f});
}

StatusValues CountAtItsLimit(GameStatusFaultTest&) {
  SaveAsAnEarlierStart(PlayedWithNormal({kMaxCount, kMaxCount, 83.456f, kMaxTime}));
  GameStatus status;
  status.Load();
  Finish(status, true, 50.0f);
  status.Save();
  return PlayedWithNormal({kMaxCount, kMaxCount, 50.0f, kMaxTime});
}

// A cleaner or the player removed the save folder: this copy still holds every record.
StatusValues SaveFileRemovedWhileRunning(GameStatusFaultTest& test) {
  SaveAsAnEarlierStart(PlayedStatus());
  GameStatus status;
  status.Load();
  Finish(status, false, 10.0f);
  fs::remove_all(test.folder_.Path());
  status.Save();
  return PlayedWithNormal({5, 3, 83.456f, 412.0f});
}

StatusValues FullDiskWithoutASaveFile(GameStatusFaultTest& test) {
  const fs::path folder = test.folder_ / "new";
  Engine::SetSaveFolder(folder);
  fs::create_directory(folder);
  GameStatus status;
  {
    Engine::SetLogQuiet(true);
    FileSizeLimit full(0);
    status.Load();
    Finish(status, false, 10.0f);
    status.Save();
    status.Save();
    full.Lift();
    Engine::SetLogQuiet(false);
  }
  EXPECT_TRUE(FilesStartingWith(folder, "save.db.broken-").empty());
  EXPECT_EQ(CountContaining(test.log_, "Cannot"), 1u) << "one line about the full disk per start";
  status.Save();
  return FirstStartWithEasy({1, 0, -1.0f, 10.0f});
}

const FaultRow kFaults[] = {
    {"TwoCopiesInterleavePlaysAndSaves", TwoCopiesInterleave, nullptr},
    {"TwoTabsInterleavePlaysAndSaves", TwoTabsInterleave, nullptr},
    {"TwoCopiesSaveAtOnce", TwoCopiesSaveAtOnce, nullptr},
    {"FileReadOnlyOnceThenWritable", ReadOnlyOnceThenWritable, nullptr},
    {"WalHiddenByAReadOnlyFolder", HiddenWal, nullptr},
    {"StorageRefusesToRead", StorageRefusesToRead, "the storage is unavailable"},
    {"RecordNested30000Deep", DeepRecord, "nests deeper than 16 levels"},
    {"CountAtItsLimit", CountAtItsLimit, nullptr},
    {"SaveFileRemovedWhileRunning", SaveFileRemovedWhileRunning, "was removed while the game ran"},
    {"FullDiskWithoutASaveFile", FullDiskWithoutASaveFile, "Cannot save to"},
};

class StatusFaultTest : public GameStatusFaultTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(StatusFaultTest, LosesNoPlayAndNoSetting) {
  const StatusValues expected = GetParam().run(*this);
  if (HasFatalFailure()) return;
  EXPECT_EQ(LoadedFresh(), expected);
  if (GetParam().logLine) {
    EXPECT_EQ(CountContaining(log_, GetParam().logLine), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, StatusFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
