// The browser's save record, run natively over an in-memory storage: records
// that are not the game's, storage that refuses to read or to write, and
// another tab saving into the same record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "SaveStoreTestSupport.h"
#include "engine/save/KeyValueStorage.h"
#include "engine/save/RecordSaveMedium.h"
#include "engine/save/SaveStore.h"

namespace {

using Engine::LookupStatus;
using Engine::MemoryStorage;
using Engine::SaveStore;
using SaveStoreTesting::CountContaining;

// Runs SaveStore over RecordSaveMedium on an in-memory storage and checks that no saved data is
// lost when the record or the storage misbehaves. All entries live in one JSON record under kKey,
// so each save rewrites the entries of others too. Tests plant a record or restrict the storage,
// load and save through Store(), and then compare the stored text and the log. Reopen() gives a
// store that starts again from the storage, which shows what was really written and not what the
// first store remembers.
constexpr const char* kKey = SaveStoreTesting::BrowserRecord::kKey;

class RecordSaveMediumTest : public ::testing::Test, public SaveStoreTesting::BrowserRecord {
 protected:
  // Collects messages for the whole test, so the counts cover every store the test opens.
  Engine::LogCapture log_;
};

struct BadRecordRow {
  const char* name;
  // A std::string, because one row holds NUL bytes and another 200,000 brackets.
  std::string record;
  const char* reason;  // what the log line says
};

class BadRecordTest : public RecordSaveMediumTest, public ::testing::WithParamInterface<BadRecordRow> {};

TEST_P(BadRecordTest, GivesDefaultsAndIsKeptUnderAnotherKey) {
  storage_->Set(kKey, GetParam().record);
  EXPECT_EQ(Store().LoadInt("count", 7), 7);
  ASSERT_EQ(CountContaining(log_, GetParam().reason), 1u) << testing::PrintToString(log_.Messages());

  // The load alone has already put the bad record aside, before anything is saved.
  const auto aside = OtherKeys();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].starts_with("save.broken-")) << aside[0];
  EXPECT_EQ(CountContaining(log_, aside[0]), 1u);

  ASSERT_TRUE(Store().SaveInt("count", 1));
  EXPECT_EQ(Reopen().LoadInt("count", 0), 1);
  // The copy must match the bad record byte for byte, and the reopened store, finding a good
  // record, must not make a second one.
  EXPECT_EQ(Stored(aside[0]), GetParam().record);
  EXPECT_EQ(OtherKeys().size(), 1u);
}

// Each row breaks the record at a different stage: the parse, the format, the version, the
// entries, then the depth. The 17 brackets inside an entry are past the limit of 16 by themselves.
// The last row gives its length because a plain literal would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    ::testing::Values(BadRecordRow{"NotJson", "{\"format\": \"minesweeper3d save\", \"vers", "is not JSON"},
                      BadRecordRow{"Empty", "", "is not JSON"},
                      BadRecordRow{"AnArray", "[1, 2]", "is not a save record of this game"},
                      BadRecordRow{"ForeignJson", R"({"theme": "dark", "entries": {}})", "is not a save record"},
                      BadRecordRow{"NewerVersion", R"({"format": "minesweeper3d save", "version": 2, "entries": {}})",
                                   "has format version 2"},
                      BadRecordRow{"NoEntries", R"({"format": "minesweeper3d save", "version": 1, "entries": 3})",
                                   "has no entries"},
                      // Copying or writing a deep document would overflow the stack.
                      BadRecordRow{"NestedTooDeep",
                                   R"({"format": "minesweeper3d save", "version": 1, "entries": {"k": )" +
                                       std::string(100000, '[') + std::string(100000, ']') + "}}",
                                   "nests deeper than 16 levels"},
                      BadRecordRow{"DeepInsideAnEntry",
                                   R"({"format": "minesweeper3d save", "version": 1, "entries": {"k": )" +
                                       std::string(17, '[') + std::string(17, ']') + "}}",
                                   "nests deeper"},
                      BadRecordRow{"HoldingANul", std::string("{\"format\": \0 ", 14), "is not JSON"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecordSaveMediumTest, AnUndecodableEntryIsAMismatchAndOutlivesOtherSaves) {
  // The misfits are near misses: 2147483648 is one above the largest 32-bit int, and 1e39 is
  // beyond the largest float, about 3.4e38. The entry "fine" is the smallest 32-bit int and must
  // still load.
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

  // Saving one entry rewrites the whole record, so the entries that could not be decoded have to
  // be carried over as they stand.
  ASSERT_TRUE(Store().SaveInt("other", 1));
  const auto entries = nlohmann::json::parse(Record())["entries"];
  EXPECT_EQ(entries["future"]["value"], "red");
  EXPECT_EQ(entries["big"]["value"], 2147483648u);
  // Entries that do not decode leave the record itself valid, so nothing is put aside.
  EXPECT_TRUE(OtherKeys().empty());
}

TEST_F(RecordSaveMediumTest, ASaveTheStorageRefusesFailsAndLosesNothing) {
  // Room for a small record, but not for one with a 1000-character string in it.
  storage_ = std::make_shared<MemoryStorage>(400);
  ASSERT_TRUE(Store().SaveInt("count", 1));
  const std::string before = Record();

  {
    // The two saves are written together, so the long string makes the batch fail as a whole and
    // the new count of 2 is dropped with it.
    SaveStore::Batch batch(Store());
    Store().SaveInt("count", 2);
    Store().SaveString("long", std::string(1000, 'x'));
    EXPECT_FALSE(batch.Commit());
  }
  EXPECT_FALSE(Store().SaveString("long", std::string(1000, 'x')));
  EXPECT_EQ(CountContaining(log_, "Cannot save to memory storage \"save\""), 1u);  // once, not at each retry
  EXPECT_EQ(Record(), before);
  // The store must give what is stored, 1, and not the 2 from the failed batch.
  EXPECT_EQ(Store().LoadInt("count", 0), 1);
  EXPECT_EQ(Store().TryLoadString("long").status, LookupStatus::Absent);

  EXPECT_TRUE(Store().SaveInt("count", 3));
  EXPECT_EQ(CountContaining(log_, "works again"), 1u);
  EXPECT_EQ(Reopen().LoadInt("count", 0), 3);
}

TEST_F(RecordSaveMediumTest, TextThatIsNotUtf8IsRefusedAndLosesNothing) {
  ASSERT_TRUE(Store().SaveString("name", "kept"));
  // The byte 0xff never occurs in UTF-8, and 0xc3 opens a two-byte sequence that lacks its second
  // byte, so the test covers both a bad value and a bad key.
  EXPECT_FALSE(Store().SaveString("name", "\xff\xfe"));
  EXPECT_FALSE(Store().SaveInt("\xc3", 1));
  EXPECT_EQ(Reopen().LoadString("name", ""), "kept");
}

TEST_F(RecordSaveMediumTest, ABrokenRecordThatCannotBeKeptAsideIsNeverSavedOver) {
  const std::string broken(300, '{');
  const std::string filler(300, 'f');
  // The limit is 300 + 300 + 100 = 700. With the record and the filler stored, at most 100 is
  // left, too little for a second copy of 300.
  storage_ = std::make_shared<MemoryStorage>(broken.size() + filler.size() + 100);  // no room for a copy
  storage_->Set("filler", filler);
  storage_->Set(kKey, broken);

  EXPECT_EQ(Store().LoadInt("count", 7), 7);
  EXPECT_EQ(CountContaining(log_, "cannot be kept under another key"), 1u);
  // Saving would replace the only copy of the broken record, so the save has to fail.
  EXPECT_FALSE(Store().SaveInt("count", 1));
  EXPECT_EQ(Record(), broken);

  storage_->Remove("filler");  // room again: the next save keeps the record aside first
  EXPECT_TRUE(Store().SaveInt("count", 1));
  const auto aside = OtherKeys();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Stored(aside[0]), broken);
  EXPECT_EQ(Reopen().LoadInt("count", 0), 1);
}

// A browser that holds its storage back (getItem throws) is not an empty one:
// nothing is written until a read succeeds, and then the save starts from the
// record as stored.
TEST_F(RecordSaveMediumTest, AStorageThatRefusesToReadIsNeverSavedOver) {
  // This value must survive the time in which the storage cannot be read.
  ASSERT_TRUE(Store().SaveInt("plays", 40));
  storage_->RefuseReads(true);
  SaveStore& store = Reopen();
  EXPECT_EQ(store.LoadInt("plays", 0), 0);
  EXPECT_FALSE(store.SaveInt("new", 1));
  EXPECT_FALSE(store.SaveInt("new", 2));
  // One line for reading and one for saving, although two saves failed.
  EXPECT_EQ(CountContaining(log_, "the storage is unavailable"), 1u);
  EXPECT_EQ(CountContaining(log_, "Cannot save to"), 1u);

  storage_->RefuseReads(false);
  EXPECT_TRUE(store.SaveInt("new", 3));
  EXPECT_EQ(CountContaining(log_, "works again"), 2u);  // reading, then saving
  SaveStore& reopened = Reopen();
  // A save that started from an empty record would have lost the 40.
  EXPECT_EQ(reopened.LoadInt("plays", 0), 40);
  EXPECT_EQ(reopened.LoadInt("new", 0), 3);
}

// Two tabs on one record: each read and each save starts from what is stored
// now, so neither writes back a record older than the other's last save.
TEST_F(RecordSaveMediumTest, WhatAnotherTabSavedIsReadAndKept) {
  SaveStore& mine = Store();
  // A second store on the same storage and key stands in for the other tab; the two share nothing
  // but the stored record.
  SaveStore theirs(std::make_unique<Engine::RecordSaveMedium>(storage_, kKey));
  ASSERT_TRUE(mine.SaveInt("mine", 1));
  ASSERT_TRUE(theirs.SaveInt("theirs", 2));
  EXPECT_EQ(mine.LoadInt("theirs", 0), 2);
  ASSERT_TRUE(theirs.SaveInt("theirs", 3));
  // This store last read "theirs" as 2, and 3 has been stored since. Saving from what it remembers
  // would write the 2 back, so it has to take in the stored record first.
  ASSERT_TRUE(mine.SaveInt("mine", 4));
  SaveStore& reopened = Reopen();
  EXPECT_EQ(reopened.LoadInt("mine", 0), 4);
  EXPECT_EQ(reopened.LoadInt("theirs", 0), 3);
}

}  // namespace
