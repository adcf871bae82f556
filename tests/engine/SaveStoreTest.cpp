/*
 * Checks the typed save store from two sides: through its own calls, and through plain SQLite
 * connections that write or inspect rows in save.db directly. The main fixture owns a temporary
 * folder, a log capture and one store, which tests close and reopen so that values must come from
 * disk. A test that writes raw rows closes the store first and reopens it afterwards. The last
 * fixture covers the store shared by the whole process, whose folder comes from a setter or from
 * the environment and whose state must be reset after each test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "SaveStoreTestSupport.h"
#include "engine/SaveStore.h"

namespace {

using Engine::LookupStatus;
using Engine::SaveStore;
using SaveStoreTesting::TempFolder;

// Runs SQL on save.db behind the store's back, as a damaged or foreign file would look.
void RawExecute(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // A fatal assertion in a helper leaves only the helper, so the calling test carries on after a
  // failure here.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // The text is copied before sqlite3_free releases it, and the result is asserted last so that
  // the connection is closed on failure too.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

class SaveStoreTest : public ::testing::Test {
 protected:
  SaveStore& Store() { return *store_; }
  // A fresh SaveStore on the same file: values must come from disk.
  void Reopen() {
    // Closes the old store first. Assigning directly would build the new one while the old was
    // still open, since the right-hand side is evaluated before the old object is destroyed.
    store_.reset();
    store_ = std::make_unique<SaveStore>(folder_.Path());
  }

  TempFolder folder_;
  Engine::LogCapture log_;
  // Must stay the last member. It is built from folder_ with the log capture already active, and
  // it is destroyed first, so the file is closed before the folder object goes.
  std::unique_ptr<SaveStore> store_ = std::make_unique<SaveStore>(folder_.Path());
};

TEST_F(SaveStoreTest, EveryTypeSurvivesReopening) {
  // 29 is the full byte length, with ï as two bytes in UTF-8. Without it the constructor would
  // stop at the embedded NUL.
  const std::string text("naïve \"quoted\" \0 after a NUL", 29);
  const std::vector<std::int32_t> ints{0, -1, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
  const std::vector<float> floats{-1.0f, 0.0f, 83.456f, std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::infinity()};
  ASSERT_TRUE(Store().SaveInt("int", std::numeric_limits<std::int32_t>::min()));
  ASSERT_TRUE(Store().SaveBool("true", true));
  ASSERT_TRUE(Store().SaveBool("false", false));
  ASSERT_TRUE(Store().SaveString("string", text));
  ASSERT_TRUE(Store().SaveString("empty string", ""));
  ASSERT_TRUE(Store().SaveIntList("ints", ints));
  ASSERT_TRUE(Store().SaveFloatList("floats", floats));
  ASSERT_TRUE(Store().SaveIntList("no ints", {}));
  ASSERT_TRUE(Store().SaveFloatList("nan", std::vector<float>{std::nanf("")}));

  Reopen();
  // The default differs from the saved value here and in the loads below, so a failed lookup
  // cannot pass as a success.
  EXPECT_EQ(Store().LoadInt("int", 7), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(Store().LoadBool("true", false));
  EXPECT_FALSE(Store().LoadBool("false", true));
  EXPECT_EQ(Store().LoadString("string", "x"), text);
  EXPECT_EQ(Store().TryLoadString("empty string").status, LookupStatus::Found);
  EXPECT_EQ(Store().LoadString("empty string", "x"), "");
  EXPECT_EQ(Store().LoadIntList("ints", {}), ints);
  // Whole vectors can be compared because the list holds no NaN, which would be unequal to itself.
  EXPECT_EQ(Store().LoadFloatList("floats", {}), floats);
  const auto noInts = Store().TryLoadIntList("no ints");
  EXPECT_EQ(noInts.status, LookupStatus::Found);
  EXPECT_TRUE(noInts.value.empty());
  const auto nan = Store().LoadFloatList("nan", {});
  ASSERT_EQ(nan.size(), 1u);
  EXPECT_TRUE(std::isnan(nan[0]));
  EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(SaveStoreTest, AbsentKeyGivesTheDefault) {
  EXPECT_EQ(Store().TryLoadInt("missing").status, LookupStatus::Absent);
  EXPECT_EQ(Store().LoadInt("missing", 42), 42);
  // The default list comes back whole, not cut or merged with anything stored.
  EXPECT_EQ(Store().LoadFloatList("missing", {-1.0f, -1.0f}), (std::vector<float>{-1.0f, -1.0f}));
}

TEST_F(SaveStoreTest, LatestSaveOfAKeyWinsEvenWithAnotherType) {
  ASSERT_TRUE(Store().SaveInt("key", 1));
  ASSERT_TRUE(Store().SaveInt("key", 2));
  EXPECT_EQ(Store().LoadInt("key", 0), 2);
  // A key holds one value of one type, so this save replaces the int instead of standing beside
  // it.
  ASSERT_TRUE(Store().SaveString("key", "now a string"));
  EXPECT_EQ(Store().TryLoadInt("key").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().LoadString("key", ""), "now a string");
}

TEST_F(SaveStoreTest, AValueOfAnotherTypeIsAMismatchNotACast) {
  ASSERT_TRUE(Store().SaveBool("bool", true));
  ASSERT_TRUE(Store().SaveInt("int", 1));
  ASSERT_TRUE(Store().SaveString("string", "1"));
  ASSERT_TRUE(Store().SaveIntList("ints", std::vector<std::int32_t>{1}));
  ASSERT_TRUE(Store().SaveFloatList("floats", std::vector<float>{1.0f}));

  EXPECT_EQ(Store().TryLoadInt("bool").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().LoadInt("bool", 5), 5);
  EXPECT_EQ(Store().TryLoadBool("int").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadInt("string").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadString("int").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadFloatList("ints").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadIntList("floats").status, LookupStatus::WrongType);
  // The stored 1.0f is not converted to 1; the caller's list is returned because the types differ.
  EXPECT_EQ(Store().LoadIntList("floats", {9}), (std::vector<std::int32_t>{9}));
}

struct UndecodableRow {
  const char* name;
  const char* sql;  // the stored row under the key 'k'
  // A plain function pointer is enough because the lambdas in the table capture nothing. Each one
  // asks for the type whose decoding the row is meant to defeat.
  LookupStatus (*lookup)(SaveStore&);
};

class UndecodableValueTest : public SaveStoreTest, public ::testing::WithParamInterface<UndecodableRow> {};

TEST_P(UndecodableValueTest, ReadsAsWrongType) {
  // The store is closed before the row is written from outside, so the lookup cannot be answered
  // from anything it still held.
  store_.reset();
  RawExecute(folder_ / "save.db", GetParam().sql);
  Reopen();
  EXPECT_EQ(GetParam().lookup(Store()), LookupStatus::WrongType);
  // A row that cannot be decoded is reported through the status alone; it does not count as a
  // broken file and logs nothing.
  EXPECT_TRUE(log_.Messages().empty());
}

// Most rows carry a known type tag with a value that does not fit it. 4294967296 is 2^32, whose
// low 32 bits are zero, so a careless cast would read it as 0. Five bytes hold one 4-byte element
// and a stray byte. The last row has a well-formed number under a tag that is none of the stored
// types.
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

TEST_F(SaveStoreTest, ListsAreLittleEndianWords) {
  ASSERT_TRUE(Store().SaveIntList("k", std::vector<std::int32_t>{1, -2}));
  store_.reset();
  // Read as a little-endian word, the bytes 00 00 80 BF are 0xBF800000, the IEEE 754 pattern of
  // -1.0f. This checks decoding without relying on the store's own encoder.
  RawExecute(folder_ / "save.db",
             "INSERT OR REPLACE INTO entries VALUES ('f', 'float_list', x'000080BF')");  // -1.0f
  Reopen();
  EXPECT_EQ(Store().LoadFloatList("f", {}), (std::vector<float>{-1.0f}));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "save.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hex(value) FROM entries WHERE key = 'k'", -1, &query, nullptr), SQLITE_OK);
  // Fatal, because the column may be read only while the statement stands on a row.
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  // 1 is stored as 01 00 00 00, and -2, which is 0xFFFFFFFE, as FE FF FF FF. The text belongs to
  // the statement, so it is compared before sqlite3_finalize.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "01000000FEFFFFFF");
  sqlite3_finalize(query);
  sqlite3_close(db);
}

TEST_F(SaveStoreTest, KeysAreDataNeverSql) {
  // If keys were pasted into the statement, this one would close the literal, end the statement
  // and drop the table; bound as a parameter it is just text.
  const std::string hostile = "x'); DROP TABLE entries; --";
  const std::string quoted = "it's \"quoted\" ?1 %s";
  ASSERT_TRUE(Store().SaveInt("x", 1));
  ASSERT_TRUE(Store().SaveInt(hostile, 2));
  ASSERT_TRUE(Store().SaveString(quoted, hostile));
  ASSERT_TRUE(Store().SaveInt("it's", 3));

  Reopen();
  EXPECT_EQ(Store().LoadInt("x", 0), 1);
  EXPECT_EQ(Store().LoadInt(hostile, 0), 2);
  EXPECT_EQ(Store().LoadString(quoted, ""), hostile);
  EXPECT_EQ(Store().LoadInt("it's", 0), 3);
  // A key cut at the apostrophe would have been saved under this shorter name.
  EXPECT_EQ(Store().TryLoadInt("it").status, LookupStatus::Absent);
}

TEST_F(SaveStoreTest, BatchCommitsAllOrNothing) {
  {
    // The batch needs a name to live until the closing brace. Ending there without Commit must
    // drop both saves.
    SaveStore::Batch abandoned(Store());
    Store().SaveInt("a", 1);
    Store().SaveString("b", "x");
  }
  EXPECT_EQ(Store().TryLoadInt("a").status, LookupStatus::Absent);
  EXPECT_EQ(Store().TryLoadString("b").status, LookupStatus::Absent);

  {
    SaveStore::Batch batch(Store());
    Store().SaveInt("a", 1);
    {
      SaveStore::Batch inner(Store());  // joins the outer batch
      Store().SaveString("b", "x");
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(batch.Commit());
  }
  // The values are read through a new store, so they must have been written by the outer commit.
  Reopen();
  EXPECT_EQ(Store().LoadInt("a", 0), 1);
  EXPECT_EQ(Store().LoadString("b", ""), "x");
}

TEST_F(SaveStoreTest, FileUsesWalAndTypedTable) {
  ASSERT_TRUE(Store().SaveBool("flag", true));
  sqlite3* db = nullptr;
  // A separate connection looks at the file while the store is still open, so it sees what was
  // committed to the database.
  ASSERT_EQ(sqlite3_open((folder_ / "save.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, typeof(value) FROM entries WHERE key = 'flag'", -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  // The tag column is what tells a bool from an int, since both columns checked here show that a
  // bool is stored as an SQLite integer.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "bool");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)), "integer");
  sqlite3_finalize(query);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &query, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  // WAL mode is recorded in the database file itself, so a connection that did not set it still
  // reports it.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "wal");
  sqlite3_finalize(query);
  sqlite3_close(db);
}

class ProcessWideSavesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Closes the shared store while its folder still exists; the fixture's members are destroyed
    // after TearDown. The folder and the variable are then cleared so that the next test does not
    // inherit them.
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
  // Setting a folder creates nothing on disk; the first use of Saves() below does.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "nested"));
  ASSERT_TRUE(Engine::Saves().SaveInt("k", 5));
  EXPECT_EQ(Engine::Saves().FilePath(), folder_ / "nested" / "save.db");

  Engine::CloseSaves();
  // After CloseSaves the next call opens the store again in the same folder, so the 5 comes from
  // disk.
  EXPECT_EQ(Engine::Saves().LoadInt("k", 0), 5);
  // The folder set first was replaced before anything was opened, so it must stay without a save
  // file.
  EXPECT_FALSE(std::filesystem::exists(other / "save.db"));
}

TEST_F(ProcessWideSavesTest, WithoutAFolderUsesTheEnvironment) {
  Engine::SetSaveFolder({});
  Engine::CloseSaves();
  // Set after the close and before the next Saves(), because the folder is chosen when the store
  // opens.
  setenv("MS3D_SAVE_DIR", folder_.Path().c_str(), 1);
  EXPECT_EQ(Engine::Saves().Folder(), folder_.Path());
  // Opening alone creates the file; nothing has been saved in this test.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "save.db"));
}

}  // namespace
