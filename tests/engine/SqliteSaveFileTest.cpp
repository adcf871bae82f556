/*
 * Checks how SaveStore keeps its values in the SQLite file save.db, working from both sides: what
 * the store writes is read with plain SQL, and rows written with plain SQL are read through the
 * store. A test that writes rows itself first closes the store and then opens it again on the same
 * file. The process-wide store outlives a single test, so its fixture closes it and clears its
 * folder and environment variable afterwards. A last test saves into a folder whose path is longer
 * than SQLite opens by itself.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "SaveStoreTestSupport.h"
#include "engine/save/SaveStore.h"

namespace {

using Engine::LookupStatus;
using Engine::SaveStore;
using SaveStoreTesting::TempFolder;

// Runs SQL on save.db behind the store's back, as a damaged or foreign file would look.
void RawExecute(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // The message is copied before SQLite's buffer is freed, and the database is closed before the
  // check, because a failed ASSERT returns at once and would skip both.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

class SqliteSaveFileTest : public ::testing::Test, public SaveStoreTesting::SqliteFile {
 protected:
  // Captures from before the test body starts, so a test can also require that nothing was logged.
  Engine::LogCapture log_;
};

struct UndecodableRow {
  const char* name;
  const char* sql;  // the stored row under the key 'k'
  LookupStatus (*lookup)(SaveStore&);
};

class UndecodableValueTest : public SqliteSaveFileTest, public ::testing::WithParamInterface<UndecodableRow> {};

TEST_P(UndecodableValueTest, ReadsAsWrongType) {
  // Opening the store creates the file and its entries table. It is closed again before the raw
  // insert, and Reopen then reads the row afresh.
  Store();
  store_.reset();
  RawExecute(File(), GetParam().sql);
  EXPECT_EQ(GetParam().lookup(Reopen()), LookupStatus::WrongType);
  // A value that cannot be decoded is told to the caller by its status alone, without a log
  // message.
  EXPECT_TRUE(log_.Messages().empty());
}

// Each row breaks one rule of the format. 4294967296 is 2^32, which would turn into 0 if cut to 32
// bits, and five bytes are no whole number of four-byte words. The blob x'4142' holds readable
// letters but is still not text.
INSTANTIATE_TEST_SUITE_P(
    StoredRows, UndecodableValueTest,
    ::testing::Values(UndecodableRow{"IntAsText", "INSERT INTO entries VALUES ('k', 'int', '12')",
                                     [](SaveStore& s) { return s.TryLoadInt("k").status; }},
                      UndecodableRow{"IntBeyond32Bits", "INSERT INTO entries VALUES ('k', 'int', 4294967296)",
                                     [](SaveStore& s) { return s.TryLoadInt("k").status; }},
                      UndecodableRow{"BoolOfTwo", "INSERT INTO entries VALUES ('k', 'bool', 2)",
                                     [](SaveStore& s) { return s.TryLoadBool("k").status; }},
                      UndecodableRow{"StringAsBlob", "INSERT INTO entries VALUES ('k', 'string', x'4142')",
                                     [](SaveStore& s) { return s.TryLoadString("k").status; }},
                      UndecodableRow{"IntListOfFiveBytes",
                                     "INSERT INTO entries VALUES ('k', 'int_list', x'0100000002')",
                                     [](SaveStore& s) { return s.TryLoadIntList("k").status; }},
                      UndecodableRow{"FloatListAsText", "INSERT INTO entries VALUES ('k', 'float_list', '[1.5]')",
                                     [](SaveStore& s) { return s.TryLoadFloatList("k").status; }},
                      UndecodableRow{"NullValue", "INSERT INTO entries VALUES ('k', 'int_list', NULL)",
                                     [](SaveStore& s) { return s.TryLoadIntList("k").status; }},
                      UndecodableRow{"UnknownTag", "INSERT INTO entries VALUES ('k', 'double', 1.5)",
                                     [](SaveStore& s) { return s.TryLoadInt("k").status; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteSaveFileTest, ListsAreLittleEndianWords) {
  ASSERT_TRUE(Store().SaveIntList("k", std::vector<std::int32_t>{1, -2}));
  store_.reset();
  // The words are stored lowest byte first, so 000080BF is 0xBF800000, the bits of -1.0f.
  RawExecute(File(), "INSERT OR REPLACE INTO entries VALUES ('f', 'float_list', x'000080BF')");  // -1.0f
  EXPECT_EQ(Reopen().LoadFloatList("f", {}), (std::vector<float>{-1.0f}));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hex(value) FROM entries WHERE key = 'k'", -1, &query, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  // 1 is stored as 01000000, and -2, which is 0xFFFFFFFE, as FEFFFFFF. The text belongs to the
  // statement, so it is compared before the statement is finalized.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "01000000FEFFFFFF");
  sqlite3_finalize(query);
  sqlite3_close(db);
}

TEST_F(SqliteSaveFileTest, FileUsesWalAndTypedTable) {
  ASSERT_TRUE(Store().SaveBool("flag", true));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, typeof(value) FROM entries WHERE key = 'flag'", -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "bool");
  // SQLite has no boolean type, so the value is an integer and only the type column marks it as a
  // bool.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)), "integer");
  sqlite3_finalize(query);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &query, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "wal");
  sqlite3_finalize(query);
  sqlite3_close(db);
}

class ProcessWideSavesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Closing comes first, while folder_ still exists; the member is destroyed only after
    // TearDown.
    Engine::CloseSaves();
    Engine::SetSaveFolder({});
    unsetenv("MS3D_SAVE_DIR");
  }
  TempFolder folder_;
};

TEST_F(ProcessWideSavesTest, OpensLazilyInTheFolderLastSet) {
  TempFolder other;
  Engine::SetSaveFolder(other.Path());
  Engine::SetSaveFolder(folder_ / "nested");
  // Setting a folder touches no disk, and the later of the two calls wins. The first use of Saves
  // creates the nested folder and the file.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "nested"));
  ASSERT_TRUE(Engine::Saves().SaveInt("k", 5));
  EXPECT_EQ(Engine::Saves().FilePath(), folder_ / "nested" / "save.db");

  Engine::CloseSaves();
  EXPECT_EQ(Engine::Saves().LoadInt("k", 0), 5);
  EXPECT_FALSE(std::filesystem::exists(other / "save.db"));
}

TEST_F(ProcessWideSavesTest, WithoutAFolderUsesTheEnvironment) {
  Engine::SetSaveFolder({});
  Engine::CloseSaves();
  // Set before the first call to Saves, which is when the store is opened and a folder is chosen.
  setenv("MS3D_SAVE_DIR", folder_.Path().c_str(), 1);
  EXPECT_EQ(Engine::Saves().Folder(), folder_.Path());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "save.db"));
}

}  // namespace

// SQLite opens no path of 512 bytes or more; the player's folder may be deeper.
TEST(SqliteSaveFileLongPath, AFolderDeeperThanSqliteOpensSavesAndLoads) {
  TempFolder folder;
  std::filesystem::path deep = folder.Path();
  // Ten folders of 60 letters and a separator add 610 bytes, so the path passes the limit wherever
  // the temporary folder lies.
  for (int i = 0; i < 10; ++i) deep /= std::string(60, 'd');
  ASSERT_GT((deep / "save.db").string().size(), 600u);
  Engine::LogCapture log;
  {
    SaveStore store(deep);
    // Declared after the store, so it is destroyed before it. The block then closes the store, and
    // the values below come from the file.
    SaveStore::Batch batch(store);
    store.SaveInt("count", 7);
    store.SaveString("name", "Mira");
    ASSERT_TRUE(batch.Commit()) << (log.Messages().empty() ? "" : log.Messages().back());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(deep / "save.db"));
  SaveStore reopened(deep);
  EXPECT_EQ(reopened.LoadInt("count", 0), 7);
  EXPECT_EQ(reopened.LoadString("name", ""), "Mira");
  EXPECT_TRUE(log.Messages().empty());
}
