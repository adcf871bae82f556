// The browser's save store, run natively over an in-memory storage: the same
// typed store as the SQLite file, kept as one record written whole at each save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "SaveStoreTestSupport.h"
#include "engine/KeyValueStorage.h"
#include "engine/RecordSaveMedium.h"
#include "engine/SaveStore.h"

namespace {

using Engine::LookupStatus;
using Engine::MemoryStorage;
using Engine::SaveStore;
using SaveStoreTesting::CountContaining;

// Used both by the store and by the tests that plant or inspect the raw record.
constexpr const char* kKey = "save";

// The store is built on first use, so a test can replace the storage or plant a record before
// anything is read. Reopening discards the store but keeps the storage, which shows what was
// really written.
class RecordSaveStoreTest : public ::testing::Test {
 protected:
  // A fresh store over the same storage: values must come from the record.
  SaveStore& Reopen() {
    // The old store is closed before the new one is made, so the fixture has at most one open at a
    // time. References returned earlier by Store or Reopen are dangling after this.
    store_.reset();
    store_ = std::make_unique<SaveStore>(std::make_unique<Engine::RecordSaveMedium>(storage_, kKey));
    return *store_;
  }
  SaveStore& Store() { return store_ ? *store_ : Reopen(); }
  // A missing record reads as empty text, so this cannot tell it from a record that is empty.
  std::string Record() const { return storage_->Get(kKey).value_or(""); }
  // Keys of the storage other than the record's own.
  std::vector<std::string> OtherKeys() const {
    // Lists the copies of broken records, along with whatever else a test has put into the
    // storage.
    std::vector<std::string> keys;
    for (const auto& [key, value] : storage_->Values())
      if (key != kKey) keys.push_back(key);
    return keys;
  }

  // Declared first and so destroyed last: messages logged while the store closes still find it
  // alive.
  Engine::LogCapture log_;
  // Shared with the medium, so a store that is open keeps its storage alive even if a test
  // replaces this pointer.
  std::shared_ptr<MemoryStorage> storage_ = std::make_shared<MemoryStorage>();
  std::unique_ptr<SaveStore> store_;
};

TEST_F(RecordSaveStoreTest, EveryTypeSurvivesReopening) {
  // The explicit length carries the text past its embedded NUL. The 34 bytes count the two-byte ï
  // and the literal's closing NUL.
  const std::string text("naïve \"quoted\" \\ \n \0 after a NUL", 34);
  const std::vector<std::int32_t> ints{0, -1, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
  // Values that are easy to lose on the way through text: a negative zero, fractions without an
  // exact binary form, the smallest and largest floats, and infinities, for which JSON has no
  // number.
  const std::vector<float> floats{-1.0f,
                                  -0.0f,
                                  0.1f,
                                  83.456f,
                                  std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
  ASSERT_TRUE(Store().SaveInt("int", std::numeric_limits<std::int32_t>::min()));
  ASSERT_TRUE(Store().SaveBool("true", true));
  ASSERT_TRUE(Store().SaveBool("false", false));
  ASSERT_TRUE(Store().SaveString("string", text));
  // An empty key and an empty value are both allowed.
  ASSERT_TRUE(Store().SaveString("", ""));
  ASSERT_TRUE(Store().SaveIntList("ints", ints));
  ASSERT_TRUE(Store().SaveFloatList("floats", floats));
  ASSERT_TRUE(Store().SaveIntList("no ints", {}));
  // Kept out of the list above because NaN is not equal to itself and would fail the comparison
  // there.
  ASSERT_TRUE(Store().SaveFloatList("nan", std::vector<float>{std::nanf("")}));

  SaveStore& store = Reopen();
  EXPECT_EQ(store.LoadInt("int", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(store.LoadBool("true", false));
  EXPECT_FALSE(store.LoadBool("false", true));
  EXPECT_EQ(store.LoadString("string", ""), text);
  // The status is checked here, because a fallback of empty text would look the same as the stored
  // value. The empty list below is checked the same way.
  EXPECT_EQ(store.TryLoadString("").status, LookupStatus::Found);
  EXPECT_EQ(store.LoadIntList("ints", {}), ints);
  const auto loaded = store.LoadFloatList("floats", {});
  ASSERT_EQ(loaded.size(), floats.size());
  for (std::size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(loaded[i], floats[i]) << i;
    // Negative zero compares equal to zero, so only the sign bit shows whether it survived.
    EXPECT_EQ(std::signbit(loaded[i]), std::signbit(floats[i])) << i;
  }
  EXPECT_EQ(store.TryLoadIntList("no ints").status, LookupStatus::Found);
  const auto nan = store.LoadFloatList("nan", {});
  ASSERT_EQ(nan.size(), 1u);
  EXPECT_TRUE(std::isnan(nan[0]));
  // A normal round trip, odd values included, logs nothing.
  EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(RecordSaveStoreTest, TypesDoNotMixAndTheLatestSaveWins) {
  ASSERT_TRUE(Store().SaveInt("k", 1));
  EXPECT_EQ(Store().TryLoadBool("k").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadIntList("k").status, LookupStatus::WrongType);
  // A plain load treats a value of another type like a missing one and returns the fallback; only
  // the Try form tells the two apart.
  EXPECT_EQ(Store().LoadString("k", "fallback"), "fallback");
  EXPECT_EQ(Store().TryLoadInt("absent").status, LookupStatus::Absent);

  // A key holds one value of one type: saving the bool replaces the int, and the reopened store no
  // longer finds an int there.
  ASSERT_TRUE(Store().SaveBool("k", true));
  EXPECT_EQ(Reopen().TryLoadInt("k").status, LookupStatus::WrongType);
  EXPECT_TRUE(Store().LoadBool("k", false));
}

TEST_F(RecordSaveStoreTest, ABatchWritesOneRecordAtCommitAndNothingWhenRolledBack) {
  ASSERT_TRUE(Store().SaveInt("kept", 1));
  const std::string before = Record();
  {
    // This batch goes out of scope without Commit, which rolls it back.
    SaveStore::Batch batch(Store());
    ASSERT_TRUE(Store().SaveInt("kept", 2));
    {
      SaveStore::Batch inner(Store());  // joins the outer one
      ASSERT_TRUE(Store().SaveString("new", "x"));
      // The inner commit succeeds but writes nothing yet: the record is unchanged below, and the
      // outer rollback takes the string with it.
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(Store().LoadInt("kept", 0), 2);  // the batch reads its own saves
    EXPECT_EQ(Record(), before);
  }
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(Store().LoadInt("kept", 0), 1);
  EXPECT_EQ(Store().TryLoadString("new").status, LookupStatus::Absent);

  {
    SaveStore::Batch batch(Store());
    Store().SaveInt("kept", 3);
    Store().SaveString("new", "y");
    EXPECT_TRUE(batch.Commit());
  }
  // Reopening shows that the commit reached the storage and not just the open store.
  EXPECT_EQ(Reopen().LoadInt("kept", 0), 3);
  EXPECT_EQ(Store().LoadString("new", ""), "y");
}

// One broken record, with the test's name suffix and a fragment of the log line expected for it.
struct BadRecordRow {
  const char* name;
  const char* record;
  const char* reason;  // what the log line says
};

class BadRecordTest : public RecordSaveStoreTest, public ::testing::WithParamInterface<BadRecordRow> {};

TEST_P(BadRecordTest, GivesDefaultsAndIsKeptUnderAnotherKey) {
  // Written straight to the storage while no store is open, so the first load meets it.
  storage_->Set(kKey, GetParam().record);
  EXPECT_EQ(Store().LoadInt("count", 7), 7);
  // Exactly one line, although the record is bad for as long as it stays in place. The captured
  // messages are printed if the count is off.
  ASSERT_EQ(CountContaining(log_, GetParam().reason), 1u) << testing::PrintToString(log_.Messages());

  const auto aside = OtherKeys();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].starts_with("save.broken-")) << aside[0];
  EXPECT_EQ(CountContaining(log_, aside[0]), 1u);

  // From here a good record replaces the bad one. The copy keeps its text, and no second copy
  // appears after reopening.
  ASSERT_TRUE(Store().SaveInt("count", 1));
  EXPECT_EQ(Reopen().LoadInt("count", 0), 1);
  EXPECT_EQ(storage_->Get(aside[0]), GetParam().record);
  EXPECT_EQ(OtherKeys().size(), 1u);
}

// The rows go from text that does not parse, through valid JSON of another shape, to a record with
// the right format name but a newer version or entries that are not an object.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    ::testing::Values(BadRecordRow{"NotJson", "{\"format\": \"minesweeper3d save\", \"vers", "is not JSON"},
                      BadRecordRow{"Empty", "", "is not JSON"},
                      BadRecordRow{"AnArray", "[1, 2]", "is not a save record of this game"},
                      BadRecordRow{"ForeignJson", R"({"theme": "dark", "entries": {}})", "is not a save record"},
                      BadRecordRow{"NewerVersion", R"({"format": "minesweeper3d save", "version": 2, "entries": {}})",
                                   "has format version 2"},
                      BadRecordRow{"NoEntries", R"({"format": "minesweeper3d save", "version": 1, "entries": 3})",
                                   "has no entries"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecordSaveStoreTest, AnUndecodableEntryIsAMismatchAndOutlivesOtherSaves) {
  // The record itself is well formed and only single entries are wrong, so each of them reports
  // WrongType while the valid one, the lowest int32, loads normally.
  storage_->Set(kKey, R"({"format": "minesweeper3d save", "version": 1, "entries": {
      "big": {"type": "int", "value": 2147483648},
      "fraction": {"type": "int", "value": 1.5},
      "huge float": {"type": "float_list", "value": [1e39]},
      "mixed list": {"type": "int_list", "value": [1, "2"]},
      "future": {"type": "colour", "value": "red"},
      "no value": {"type": "bool"},
      "bare": 5,
      "fine": {"type": "int", "value": -2147483648}}})");
  EXPECT_EQ(Store().TryLoadInt("big").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadInt("fraction").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadFloatList("huge float").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadIntList("mixed list").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadString("future").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadBool("no value").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().TryLoadInt("bare").status, LookupStatus::WrongType);
  EXPECT_EQ(Store().LoadInt("fine", 0), std::numeric_limits<std::int32_t>::min());

  // Saving an unrelated key rewrites the whole record. The entry of unknown type and the number
  // too big for an int must come through with their values intact.
  ASSERT_TRUE(Store().SaveInt("other", 1));
  const auto entries = nlohmann::json::parse(Record())["entries"];
  EXPECT_EQ(entries["future"]["value"], "red");
  EXPECT_EQ(entries["big"]["value"], 2147483648u);
  EXPECT_TRUE(OtherKeys().empty());
}

TEST_F(RecordSaveStoreTest, ASaveTheStorageRefusesFailsAndLosesNothing) {
  // Replaced before the first call to Store, which builds the store over whatever storage is set
  // at that time. The limit leaves room for a small record only.
  storage_ = std::make_shared<MemoryStorage>(400);
  ASSERT_TRUE(Store().SaveInt("count", 1));
  const std::string before = Record();

  {
    SaveStore::Batch batch(Store());
    // The outcome of the batch is judged at Commit. Because the record is written whole, the small
    // change to count fails together with the long string.
    Store().SaveInt("count", 2);
    Store().SaveString("long", std::string(1000, 'x'));
    EXPECT_FALSE(batch.Commit());
  }
  EXPECT_FALSE(Store().SaveString("long", std::string(1000, 'x')));
  EXPECT_EQ(CountContaining(log_, "Cannot save to memory storage \"save\""), 1u);  // once, not at each retry
  EXPECT_EQ(Record(), before);
  // The store's own view goes back as well: it gives the last value that was stored, not the one
  // that failed.
  EXPECT_EQ(Store().LoadInt("count", 0), 1);
  EXPECT_EQ(Store().TryLoadString("long").status, LookupStatus::Absent);

  // A refused save does not block later ones; the first that fits is written and logged as a
  // recovery.
  EXPECT_TRUE(Store().SaveInt("count", 3));
  EXPECT_EQ(CountContaining(log_, "works again"), 1u);
  EXPECT_EQ(Reopen().LoadInt("count", 0), 3);
}

TEST_F(RecordSaveStoreTest, TextThatIsNotUtf8IsRefusedAndLosesNothing) {
  ASSERT_TRUE(Store().SaveString("name", "kept"));
  // Neither byte can occur in UTF-8. The key in the next save is bad too: it ends after a lead
  // byte. Both are refused before they can harm the value already stored.
  EXPECT_FALSE(Store().SaveString("name", "\xff\xfe"));
  EXPECT_FALSE(Store().SaveInt("\xc3", 1));
  EXPECT_EQ(Reopen().LoadString("name", ""), "kept");
}

TEST_F(RecordSaveStoreTest, ABrokenRecordThatCannotBeKeptAsideIsNeverSavedOver) {
  const std::string broken(300, '{');
  const std::string filler(300, 'f');
  // 300 + 300 + 100 gives a limit of 700, while two copies of the broken text and the filler would
  // need 900.
  storage_ = std::make_shared<MemoryStorage>(broken.size() + filler.size() + 100);  // no room for a copy
  storage_->Set("filler", filler);
  storage_->Set(kKey, broken);

  // Loading still works and gives the default; only saving is held back while the broken record
  // has no copy.
  EXPECT_EQ(Store().LoadInt("count", 7), 7);
  EXPECT_EQ(CountContaining(log_, "cannot be kept under another key"), 1u);
  EXPECT_FALSE(Store().SaveInt("count", 1));
  EXPECT_EQ(Record(), broken);

  storage_->Remove("filler");  // room again: the next save keeps the record aside first
  EXPECT_TRUE(Store().SaveInt("count", 1));
  const auto aside = OtherKeys();
  ASSERT_EQ(aside.size(), 1u);
  // The copy must match the broken text exactly, now that the save has replaced the original.
  EXPECT_EQ(storage_->Get(aside[0]), broken);
  EXPECT_EQ(Reopen().LoadInt("count", 0), 1);
}

}  // namespace
