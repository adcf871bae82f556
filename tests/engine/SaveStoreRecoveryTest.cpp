// A broken save file, or a folder the game cannot write, must cost the player
// nothing that can be kept: the file is moved aside, never overwritten, and a
// failing save is logged once and retried.
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <memory>

#include "SaveStoreTestSupport.h"
#include "engine/save/SaveStore.h"

namespace {

namespace fs = std::filesystem;
using Engine::LookupStatus;
using Engine::SaveStore;
using namespace SaveStoreTesting;

// A real save file of several pages, so a cut lands inside its data.
std::string RealSaveFileBytes() {
  // The inner block ends the store's life before the bytes are read, so the copy is taken from a
  // file that this store no longer holds.
  TempFolder scratch;
  {
    SaveStore store(scratch.Path());
    // 20000 characters need about five pages of 4096 bytes, so the rows that cut or overwrite at
    // multiples of 4096 hit pages that exist.
    store.SaveString("long", std::string(20000, 'x'));
    store.SaveInt("count", 3);
  }
  return ReadBytes(scratch / "save.db");
}

// One way to spoil a save. `make` gets the path where the store expects its file and puts
// something there itself; `reason` is matched as a part of the log line, not as the whole line.
struct BrokenFileRow {
  const char* name;
  std::function<void(const fs::path& file)> make;
  const char* reason;  // what the log line says about the file
};

// gtest makes a new fixture object for each row, so the rows never share a folder or see each
// other's moved files.
class BrokenFileTest : public ::testing::TestWithParam<BrokenFileRow> {
 protected:
  TempFolder folder_;
};

TEST_P(BrokenFileTest, IsMovedAsideWithOneLineAndTheStoreStartsEmpty) {
  const fs::path file = folder_ / "save.db";
  GetParam().make(file);
  // Noted before the store opens, because opening moves the thing away. A directory has no bytes
  // to compare, so the file inside it stands in for its content later.
  const bool wasDirectory = fs::is_directory(file);
  const std::string original = wasDirectory ? "" : ReadBytes(file);

  // Must exist before the store does, since the move is logged while the store opens or first
  // reads.
  Engine::LogCapture log;
  {
    // This store is destroyed at the end of the block, so the second one further down has to find
    // the value on disk.
    SaveStore store(folder_.Path());
    EXPECT_EQ(store.TryLoadInt("count").status, LookupStatus::Absent);
    EXPECT_TRUE(store.SaveInt("count", 1));
  }

  const auto moved = FilesStartingWith(folder_.Path(), "save.db.broken-");
  // An ASSERT, not an EXPECT, because `moved[0]` is read below and would be out of range on an
  // empty list.
  ASSERT_EQ(moved.size(), 1u);
  // One line in total for opening, a load and a save: the fresh store must not complain again
  // after the move.
  ASSERT_EQ(log.Messages().size(), 1u);
  const std::string& line = log.Messages()[0];
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(line.find(file.string()), std::string::npos) << line;
  EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
  // The line has to give the new path as well as the old one, so a player can find the file that
  // was kept.
  EXPECT_NE(line.find(moved[0].string()), std::string::npos) << line;
  if (wasDirectory) EXPECT_TRUE(fs::exists(moved[0] / "keep.txt"));
  else EXPECT_EQ(ReadBytes(moved[0]), original);

  log.Clear();
  // A default of 0 and a stored 1 tell a real load from a fallback. The empty log shows that the
  // replacement file is not itself taken for a broken one.
  SaveStore reopened(folder_.Path());
  EXPECT_EQ(reopened.LoadInt("count", 0), 1);
  EXPECT_TRUE(log.Messages().empty());
}

// The last lambda turns the row's name into the test's name, so names must be unique and hold just
// letters, digits or underscores. The 40-byte row ends inside SQLite's 100-byte file header.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(BrokenFileRow{"Garbage", [](const fs::path& f) { WriteBytes(f, std::string(5000, '\x5a')); },
                                    "is not an SQLite database"},
                      BrokenFileRow{"CutInsideTheHeader",
                                    [](const fs::path& f) { WriteBytes(f, RealSaveFileBytes().substr(0, 40)); },
                                    "is cut short"},
                      BrokenFileRow{"CutInsideTheData",
                                    [](const fs::path& f) {
                                      const std::string bytes = RealSaveFileBytes();
                                      // The extra 100 keeps the cut off a page boundary. Seven
                                      // pages would be 28672 bytes, cut at 14436, which is three
                                      // pages and 2148 bytes. A cut on a boundary is a separate
                                      // row with a different reason.
                                      WriteBytes(f, bytes.substr(0, bytes.size() / 2 + 100));
                                    },
                                    "is cut short"},
                      BrokenFileRow{"CutAtAPageBoundary",
                                    [](const fs::path& f) { WriteBytes(f, RealSaveFileBytes().substr(0, 2 * 4096)); },
                                    "is not a readable save database"},
                      BrokenFileRow{"PageOverwritten",
                                    [](const fs::path& f) {
                                      std::string bytes = RealSaveFileBytes();
                                      // Replaces the second page, bytes 4096 to 8191. The header
                                      // page and the file's length stay right, so neither a header
                                      // check nor a length check can find this damage.
                                      bytes.replace(4096, 4096, std::string(4096, '\xff'));
                                      WriteBytes(f, bytes);
                                    },
                                    "is not a readable save database"},
                      BrokenFileRow{"ZeroLength", [](const fs::path& f) { WriteBytes(f, ""); }, "is empty"},
                      BrokenFileRow{"DirectoryInItsPlace",
                                    [](const fs::path& f) {
                                      fs::create_directory(f);
                                      WriteBytes(f / "keep.txt", "x");
                                    },
                                    "is a directory"},
                      BrokenFileRow{"ForeignDatabase",
                                    [](const fs::path& f) {
                                      TempFolder scratch;
                                      { SaveStore store(scratch.Path()); }
                                      // Same file name, same table name, another layout.
                                      WriteBytes(f, ReadBytes(scratch / "save.db"));
                                      // The copy is altered through SQLite itself, so it remains a
                                      // sound database and just its table layout is foreign.
                                      sqlite3* db = nullptr;
                                      sqlite3_open(f.c_str(), &db);
                                      sqlite3_exec(db, "DROP TABLE entries; CREATE TABLE entries (id INTEGER)", nullptr,
                                                   nullptr, nullptr);
                                      // Closed before the row returns, so no other connection is
                                      // on the file when the store opens it.
                                      sqlite3_close(db);
                                    },
                                    "is not a readable save database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenFileNameTest, TakenNamesGetACounterAndNothingIsOverwritten) {
  TempFolder folder;
  // The store's clock may tick on while the test runs, so every nearby second is taken.
  const std::time_t now = std::time(nullptr);
  // Takes the names for now, one second later and two seconds later, which makes three older
  // files. The pattern ends in a hyphen and six digits.
  for (std::time_t second = now; second < now + 3; ++second) {
    const auto name = fmt::format("save.db.broken-{:%Y%m%d-%H%M%S}", fmt::localtime(second));
    WriteBytes(folder / name, "older broken file");
  }
  WriteBytes(folder / "save.db", "garbage");

  Engine::LogCapture log;
  // Nothing is loaded or saved before the folder is listed, so the constructor alone has to do the
  // move.
  SaveStore store(folder.Path());
  const auto moved = FilesStartingWith(folder.Path(), "save.db.broken-");
  // Three older files plus the one just moved. A total of three would mean that one had been
  // overwritten.
  ASSERT_EQ(moved.size(), 4u);
  std::size_t counted = 0;
  for (const auto& file : moved) {
    // A plain time stamp ends in six digits after its hyphen, so this ending can only come from a
    // counter.
    if (file.filename().string().ends_with("-2")) {
      ++counted;
      EXPECT_EQ(ReadBytes(file), "garbage");
    } else {
      EXPECT_EQ(ReadBytes(file), "older broken file");
    }
  }
  EXPECT_EQ(counted, 1u);
}

TEST(BrokenFileUnreadableTest, IsMovedAsideEvenWhenNoOneMayReadIt) {
  TempFolder folder;
  const fs::path file = folder / "save.db";
  const std::string original = RealSaveFileBytes();
  WriteBytes(file, original);
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  // Renaming a file needs write permission on its folder, not on the file, so an open folder with
  // a closed file is a case where the move can still work.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);

  // Run without privileges because root ignores permission bits and would read the file anyway.
  // The first step that fails returns its own description; an empty string means that all passed.
  const std::string failure = RunUnprivileged([&]() -> std::string {
    Engine::SetLogQuiet(true);
    Engine::LogCapture log;
    SaveStore store(folder.Path());
    // Checked first, because the next check reads `Messages()[0]` when it fails.
    if (log.Messages().size() != 1) return fmt::format("{} log lines, not 1", log.Messages().size());
    if (!log.Contains("cannot be read")) return "unexpected log line: " + log.Messages()[0];
    if (store.TryLoadInt("count").status != LookupStatus::Absent) return "the store did not start empty";
    if (!store.SaveInt("count", 1) || store.LoadInt("count", 0) != 1) return "the new store does not save";
    return "";
  });
  EXPECT_EQ(failure, "");
  const auto moved = FilesStartingWith(folder.Path(), "save.db.broken-");
  ASSERT_EQ(moved.size(), 1u);
  // Compares sizes, since the moved file keeps mode 0 and an ordinary user could not read its
  // bytes.
  EXPECT_EQ(fs::file_size(moved[0]), original.size());
}

// ---- saves that cannot reach the disk ----

class FailingSaveTest : public ::testing::Test {
 protected:
  std::size_t CannotSaveLines() const { return CountContaining(log_, "Cannot save to"); }
  std::size_t WorksAgainLines() const { return CountContaining(log_, "works again"); }

  // The tests keep their saves in a subfolder of this one, so that they can delete or replace the
  // save folder itself.
  TempFolder root_;
  Engine::LogCapture log_;
};

TEST_F(FailingSaveTest, RemovedFolderIsCreatedAgainByTheNextSave) {
  const fs::path folder = root_ / "saves";
  SaveStore store(folder);
  ASSERT_TRUE(store.SaveInt("old", 1));
  // The store is still alive here. On POSIX a deleted file that is still open accepts writes, so a
  // save could seem to work and be lost; the second store below rules that out.
  fs::remove_all(folder);

  EXPECT_TRUE(store.SaveInt("new", 2));
  EXPECT_TRUE(fs::exists(folder / "save.db"));
  EXPECT_EQ(CannotSaveLines(), 0u);
  SaveStore reopened(folder);
  EXPECT_EQ(reopened.LoadInt("new", 0), 2);
}

TEST_F(FailingSaveTest, FolderThatCannotBeCreatedFailsOnceThenRecovers) {
  const fs::path folder = root_ / "saves";
  SaveStore store(folder);
  ASSERT_TRUE(store.SaveInt("k", 1));
  fs::remove_all(folder);
  // A plain file at the folder's path makes creating the folder fail for root too, so this test
  // needs no change of user.
  WriteBytes(folder, "a file where the folder was");

  EXPECT_FALSE(store.SaveInt("k", 2));
  EXPECT_FALSE(store.SaveInt("k", 3));
  {
    // Inside a batch the failure is judged by `Commit`. It is the third failure in a row and must
    // still add no log line.
    SaveStore::Batch batch(store);
    store.SaveInt("k", 4);
    EXPECT_FALSE(batch.Commit());
  }
  EXPECT_EQ(CannotSaveLines(), 1u);
  EXPECT_EQ(WorksAgainLines(), 0u);

  fs::remove(folder);
  EXPECT_TRUE(store.SaveInt("k", 5));
  EXPECT_EQ(WorksAgainLines(), 1u);
  // A second success must stay silent: recovery is logged on the change from failing to working,
  // not on each good save.
  EXPECT_TRUE(store.SaveInt("k", 6));
  EXPECT_EQ(WorksAgainLines(), 1u);
  EXPECT_EQ(CannotSaveLines(), 1u);
  SaveStore reopened(folder);
  EXPECT_EQ(reopened.LoadInt("k", 0), 6);
}

TEST_F(FailingSaveTest, FullDiskKeepsTheLastGoodSaveAndRecovers) {
  const fs::path folder = root_ / "saves";
  // Held by pointer so that it can be closed with `reset` before the same folder is opened again.
  auto store = std::make_unique<SaveStore>(folder);
  ASSERT_TRUE(store->SaveInt("small", 1));
  const std::string big(1 << 20, 'b');
  {
    Engine::SetLogQuiet(true);  // stderr may be a file past the limit too
    // 256 KiB against a value of 1 MiB, so the small number would fit but the big string cannot.
    // Declared before the batch, it is destroyed after it, so the batch also ends under the limit.
    FileSizeLimit full(256 * 1024);
    SaveStore::Batch batch(*store);
    store->SaveInt("small", 2);
    store->SaveString("big", big);
    EXPECT_FALSE(batch.Commit());
    EXPECT_FALSE(store->SaveString("big", big));
    // Still 1, not 2: the small value shared a batch with the big one, so it has to be dropped
    // with it.
    EXPECT_EQ(store->LoadInt("small", 0), 1);
    EXPECT_EQ(store->TryLoadString("big").status, LookupStatus::Absent);
  }
  Engine::SetLogQuiet(false);
  EXPECT_EQ(CannotSaveLines(), 1u);

  EXPECT_TRUE(store->SaveInt("small", 3));
  EXPECT_EQ(WorksAgainLines(), 1u);
  store.reset();
  // Cleared after the close and before the reopening, so a line found below can only come from
  // opening or reading the file.
  log_.Clear();
  SaveStore reopened(folder);
  EXPECT_EQ(reopened.LoadInt("small", 0), 3);
  EXPECT_TRUE(log_.Messages().empty()) << log_.Messages()[0];
}

TEST_F(FailingSaveTest, ReadOnlyFolderStillLoadsThenSavesOnceWritable) {
  const fs::path folder = root_ / "saves";
  {
    SaveStore store(folder);
    ASSERT_TRUE(store.SaveInt("k", 1));
  }
  // Other users need to pass through the parent folder to reach the saves.
  ASSERT_EQ(chmod(root_.Path().c_str(), 0755), 0);
  // Changing a mode is reserved to the owner and root, so the folder must belong to the user who
  // runs the `chmod` calls below.
  HandToUnprivileged(folder);
  HandToUnprivileged(folder / "save.db");

  const std::string failure = RunUnprivileged([&]() -> std::string {
    Engine::SetLogQuiet(true);
    Engine::LogCapture log;
    // The file itself is not made read-only. SQLite normally creates a journal beside the
    // database, which a folder without write permission refuses.
    if (chmod(folder.c_str(), 0555) != 0) return "chmod failed";
    SaveStore store(folder);
    if (store.LoadInt("k", 0) != 1) return "the stored value is not readable";
    // When the first save fails as it should, `||` goes on to the second, so both attempts are
    // really made before the log is counted.
    if (store.SaveInt("k", 2) || store.SaveInt("k", 3)) return "a save into a read-only folder succeeded";
    if (CountContaining(log, "Cannot save to") != 1) return "the failure was not logged exactly once";
    if (store.LoadInt("k", 0) != 1) return "the failed save changed the stored value";
    if (chmod(folder.c_str(), 0755) != 0) return "chmod failed";
    if (!store.SaveInt("k", 4)) return "the save after the folder became writable failed";
    if (CountContaining(log, "works again") != 1) return "the recovery was not logged once";
    SaveStore reopened(folder);
    if (reopened.LoadInt("k", 0) != 4) return "the recovered save is not on disk";
    return "";
  });
  EXPECT_EQ(failure, "");
}

}  // namespace
