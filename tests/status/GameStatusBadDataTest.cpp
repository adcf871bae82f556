// Broken stored values: each falls back to its default with one log line after
// the usual Load lines, and every other value still loads as stored.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "StatusTestSupport.h"

namespace {

using namespace StatusTesting;
using Engine::SaveStore;

// NaN equals nothing, itself included, so a row that stores it passes only if loading put the
// default in its place.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Number of messages an undisturbed Load writes. The test cuts the log here, so a line added to or
// removed from Load has to be counted here as well, or every row's own lines shift.
constexpr std::size_t kLoadLines = 22;

struct BadDataRow {
  // Also becomes the name of the generated test, so it has to be unique and made of letters,
  // digits or underscores.
  const char* name;
  std::function<void(SaveStore&)> store;     // written over a saved PlayedStatus()
  std::function<void(StatusValues&)> loads;  // how the loaded status differs from it
  std::vector<std::string> lines;            // logged after the usual Load lines
};

// Writes through a second SQLite connection, past the typed Save calls of the store, so a row can
// carry a type tag or bytes that those calls would not produce. The value goes into the statement
// as SQL, which allows a blob literal; key and type are put between quotes unchanged and must not
// contain one.
void StoreRawValue(SaveStore& store, const char* key, const char* type, const char* valueSql) {
  sqlite3* db = nullptr;
  sqlite3_open(store.FilePath().c_str(), &db);
  const std::string sql = fmt::format("INSERT OR REPLACE INTO entries VALUES ('{}', '{}', {})", key, type, valueSql);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Uses at(), so a size missing from the records throws instead of quietly adding an empty record.
Record& Of(StatusValues& values, MapSize size) { return values.records.at(size); }

// Lists hold Easy, Normal and Hard in that order. The saved status underneath has plays 10, 4, 2,
// wins 7, 3, 0, best times 35.25, 83.456, -1 and total times 600.5, 402, 310.75; a row that
// rewrites a list repeats these numbers except where it breaks one.
const BadDataRow kRows[] = {
    {"CurrentMapSizeOfAnotherType",
     [](SaveStore& s) { s.SaveBool("CurrentMapSize", true); },
     [](StatusValues& v) { v.currentMapSize = MapSize::Easy; },
     {"Stored \"CurrentMapSize\" is not a 32-bit integer; using the default Easy"}},
    {"CurrentMapSizeNoMapType",
     [](SaveStore& s) { s.SaveInt("CurrentMapSize", 3); },
     [](StatusValues& v) { v.currentMapSize = MapSize::Easy; },
     {"Stored \"CurrentMapSize\" is 3, not 0, 1 or 2; using the default Easy"}},
    {"CurrentMapSizeNegative",
     [](SaveStore& s) { s.SaveInt("CurrentMapSize", -1); },
     [](StatusValues& v) { v.currentMapSize = MapSize::Easy; },
     {"Stored \"CurrentMapSize\" is -1, not 0, 1 or 2; using the default Easy"}},
    {"LightLevelOutOfRange",
     [](SaveStore& s) { s.SaveInt("LightLevel", 7); },
     [](StatusValues& v) { v.lightLevel = 1; },
     {"Stored \"LightLevel\" is 7, not 0, 1 or 2; using the default 1"}},
    {"LightLevelAsString",
     [](SaveStore& s) { s.SaveString("LightLevel", "2"); },
     [](StatusValues& v) { v.lightLevel = 1; },
     {"Stored \"LightLevel\" is not a 32-bit integer; using the default 1"}},
    {"SoundOnOffAsInt",
     [](SaveStore& s) { s.SaveInt("SoundOnOff", 0); },
     [](StatusValues& v) { v.soundOnOff = true; },
     {"Stored \"SoundOnOff\" is not a bool; using the default True"}},
    {"ReviewRequestedAsString",
     [](SaveStore& s) { s.SaveString("ReviewRequested", "True"); },
     [](StatusValues& v) { v.reviewRequested = false; },
     {"Stored \"ReviewRequested\" is not a bool; using the default False"}},
    {"NicknameAsList",
     [](SaveStore& s) { s.SaveIntList("Nickname", std::vector<std::int32_t>{77}); },
     [](StatusValues& v) { v.nickname = ""; },
     {"Stored \"Nickname\" is not a string; using the default \"\""}},
    {"PlayCountAsFloats",
     [](SaveStore& s) {
       s.SaveFloatList("PlayCount", std::vector<float>{10, 4, 2});
       // With wins left in place, the unreadable plays would be filled in from them, as in the
       // next row. Zero wins show the plain default and keep the log to one line.
       s.SaveIntList("PlayWin", std::vector<std::int32_t>{0, 0, 0});
     },
     [](StatusValues& v) {
       for (auto& [size, record] : v.records) record.playCount = record.playWin = 0;
     },
     {"Stored \"PlayCount\" is not a list of 32-bit integers; using the defaults"}},
    // A type tag of a later version, or one flipped byte: the wins beside it stand.
    {"PlayCountOfAnUnknownType",
     [](SaveStore& s) { StoreRawValue(s, "PlayCount", "int64_list", "x'0A000000000000000400000000000000'"); },
     [](StatusValues& v) {
       // Wins stand in for the lost plays, since there were at least that many: 7, 3 and 0. Hard
       // has no wins to count, so it gets no line of its own.
       for (auto& [size, record] : v.records) record.playCount = record.playWin;
     },
     {"Stored \"PlayCount\" is not a list of 32-bit integers; using the defaults",
      "\"PlayCount\" of Easy could not be read; counting its 7 PlayWin as plays",
      "\"PlayCount\" of Normal could not be read; counting its 3 PlayWin as plays"}},
    {"BestPlayTimeAsInts",
     [](SaveStore& s) {
       // The numbers would convert to floats without loss, but the stored type decides, so all
       // three are refused.
       s.SaveIntList("BestPlayTime", std::vector<std::int32_t>{1, 2, 3});
     },
     [](StatusValues& v) {
       for (auto& [size, record] : v.records) record.bestPlayTime = -1.0f;
     },
     {"Stored \"BestPlayTime\" is not a list of 32-bit floats; using the defaults"}},
    {"TotalPlayTimeUndecodable",
     [](SaveStore& s) { StoreRawValue(s, "TotalPlayTime", "float_list", "x'0000803F00'"); },
     [](StatusValues& v) {
       // Five bytes do not divide into 4-byte floats. The whole list is dropped, with no attempt
       // to keep the part that would fit.
       for (auto& [size, record] : v.records) record.totalPlayTime = 0.0f;
     },
     {"Stored \"TotalPlayTime\" is not a list of 32-bit floats; using the defaults"}},
    {"NegativePlayCount",
     [](SaveStore& s) {
       s.SaveIntList("PlayCount", std::vector<std::int32_t>{10, -4, 2});
       // Normal's 3 wins are cleared too. Left in, they would stand above the corrected count of 0
       // and bring the rule for too many wins into this row.
       s.SaveIntList("PlayWin", std::vector<std::int32_t>{7, 0, 0});
     },
     [](StatusValues& v) { Of(v, MapSize::Normal).playCount = Of(v, MapSize::Normal).playWin = 0; },
     {"Stored \"PlayCount\" of Normal is -4; using 0"}},
    {"NegativePlayWin",
     [](SaveStore& s) {
       // Only the bad entry is replaced; Normal keeps its 3 wins.
       s.SaveIntList("PlayWin", std::vector<std::int32_t>{-1, 3, 0});
     },
     [](StatusValues& v) { Of(v, MapSize::Easy).playWin = 0; },
     {"Stored \"PlayWin\" of Easy is -1; using 0"}},
    {"MoreWinsThanPlays",
     [](SaveStore& s) {
       s.SaveIntList("PlayWin", std::vector<std::int32_t>{7, 9, 0});
     },
     [](StatusValues& v) { Of(v, MapSize::Normal).playWin = 4; },
     {"Stored \"PlayWin\" of Normal is 9, above its PlayCount 4; using 4"}},
    {"BestPlayTimeNaN",
     [](SaveStore& s) {
       s.SaveFloatList("BestPlayTime", std::vector<float>{kNaN, 83.456f, -1});
     },
     [](StatusValues& v) { Of(v, MapSize::Easy).bestPlayTime = -1.0f; },
     {"Stored \"BestPlayTime\" of Easy is nan; using -1"}},
    {"BestPlayTimeInfinite",
     [](SaveStore& s) {
       // Infinity would pass a plain test for a negative number, so it needs a case beside NaN and
       // the negative time.
       s.SaveFloatList("BestPlayTime", std::vector<float>{35.25f, kInfinity, -1});
     },
     [](StatusValues& v) { Of(v, MapSize::Normal).bestPlayTime = -1.0f; },
     {"Stored \"BestPlayTime\" of Normal is inf; using -1"}},
    {"NegativeBestTimeMeansNoWinYet",
     [](SaveStore& s) {
       s.SaveFloatList("BestPlayTime", std::vector<float>{35.25f, 83.456f, -7.5f});
     },
     [](StatusValues& v) { Of(v, MapSize::Hard).bestPlayTime = -7.5f; },
     {}},
    {"NegativeTotalPlayTime",
     [](SaveStore& s) {
       // Unlike a best time, a total has no use for a negative value, so -3 is reported and
       // becomes 0.
       s.SaveFloatList("TotalPlayTime", std::vector<float>{600.5f, -3, 310.75f});
     },
     [](StatusValues& v) { Of(v, MapSize::Normal).totalPlayTime = 0.0f; },
     {"Stored \"TotalPlayTime\" of Normal is -3; using 0"}},
    {"TotalPlayTimeNaN",
     [](SaveStore& s) {
       s.SaveFloatList("TotalPlayTime", std::vector<float>{600.5f, 402, kNaN});
     },
     [](StatusValues& v) { Of(v, MapSize::Hard).totalPlayTime = 0.0f; },
     {"Stored \"TotalPlayTime\" of Hard is nan; using 0"}},
    {"ShortIntList",
     [](SaveStore& s) {
       // A short list keeps the entries it has, and only the missing ones at its end take the
       // default.
       s.SaveIntList("PlayCount", std::vector<std::int32_t>{10, 4});
     },
     [](StatusValues& v) { Of(v, MapSize::Hard).playCount = 0; },
     {"Stored \"PlayCount\" has 2 of 3 entries; using the default 0 for Hard"}},
    {"ShortFloatList",
     [](SaveStore& s) { s.SaveFloatList("BestPlayTime", std::vector<float>{35.25f}); },
     [](StatusValues& v) { Of(v, MapSize::Normal).bestPlayTime = -1.0f; },
     {"Stored \"BestPlayTime\" has 1 of 3 entries; using the default -1 for Normal, Hard"}},
    {"EmptyList",
     [](SaveStore& s) { s.SaveFloatList("TotalPlayTime", std::vector<float>{}); },
     [](StatusValues& v) {
       // An empty list has the right type, so it is reported as too short, with 0 of 3 entries,
       // and not as unreadable.
       for (auto& [size, record] : v.records) record.totalPlayTime = 0.0f;
     },
     {"Stored \"TotalPlayTime\" has 0 of 3 entries; using the default 0 for Easy, Normal, Hard"}},
    {"LongListIgnoresTheRest",
     [](SaveStore& s) {
       // The fourth entry belongs to no size and is ignored without a line.
       s.SaveIntList("PlayWin", std::vector<std::int32_t>{7, 3, 0, 99});
     },
     [](StatusValues&) {},
     {}},
};

class GameStatusBadDataTest : public StatusTest, public ::testing::WithParamInterface<BadDataRow> {};

TEST_P(GameStatusBadDataTest, FallsBackToTheDefaultAndSaysSo) {
  SaveAsAnEarlierStart(PlayedStatus());
  GetParam().store(Engine::Saves());
  // Closing makes the Load below open the file again and read what is really stored. The log is
  // cleared after that, so that its first message comes from Load.
  Engine::CloseSaves();
  log_.Clear();

  GameStatus status;
  status.Load();

  StatusValues expected = PlayedStatus();
  GetParam().loads(expected);
  EXPECT_EQ(ValuesOf(status), expected);
  const auto& messages = log_.Messages();
  // Has to stop the test when it fails: the range below starts 22 messages in and would begin past
  // the end of a shorter log.
  ASSERT_GE(messages.size(), kLoadLines);
  // The usual lines already report the value after the fallback, although the line that explains
  // it comes later.
  EXPECT_EQ(messages[1], fmt::format("CurrentMapSize : {}", expected.currentMapSize));
  EXPECT_EQ(messages[2], fmt::format("LightLevel : {}", expected.lightLevel));
  EXPECT_EQ(std::vector<std::string>(messages.begin() + kLoadLines, messages.end()), GetParam().lines);
}

// The save after such a load keeps the row it could not read, as it was.
TEST_F(StatusTest, ARowOfAnUnknownTypeIsKeptAsideWhenTheSaveReplacesIt) {
  SaveAsAnEarlierStart(PlayedStatus());
  StoreRawValue(Engine::Saves(), "PlayCount", "int64_list", "x'0A00000000000000'");
  Engine::CloseSaves();
  GameStatus status;
  status.Load();
  // Supplies the 30 seconds that UpdateResult adds to the record, so it has to be set first.
  status.SetPlayTimeSource([] { return 30.0f; });
  status.UpdateResult(true);  // on Normal: 3 wins, now 4 of 4 plays
  status.Save();
  // Finishes the store's work on the file before a second connection reads it.
  Engine::CloseSaves();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "save.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* kept = nullptr;
  // The end of the kept key is not fixed, hence the pattern. hex() turns the blob into text that
  // can be compared with the literal stored above.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, hex(value) FROM entries WHERE key LIKE 'PlayCount.broken-%'", -1,
                               &kept, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW) << "the unreadable row was not kept";
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(kept, 1)), "int64_list");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(kept, 2)), "0A00000000000000");
  // A second row would mean that the value had been set aside twice.
  EXPECT_EQ(sqlite3_step(kept), SQLITE_DONE);
  sqlite3_finalize(kept);
  sqlite3_close(db);
  EXPECT_EQ(SaveStoreTesting::CountContaining(
                log_, "Kept the stored \"PlayCount\" the game could not read as \"PlayCount.broken-"),
            1u);

  StatusValues expected = PlayedStatus();
  // The plays were unreadable, so every size counts its wins as plays: Easy goes from 10 to 7 and
  // Hard from 2 to 0.
  for (auto& [size, record] : expected.records) record.playCount = record.playWin;
  // Normal then gains the new win: 3 of 3 becomes 4 of 4, the best drops from 83.456 to 30, and
  // the total grows from 402 to 432.
  expected.records[MapSize::Normal] = {4, 4, 30.0f, 432.0f};
  EXPECT_EQ(LoadedFresh(), expected);
}

// Makes one test for each row, named after it, so a failure points to the broken value.
INSTANTIATE_TEST_SUITE_P(StoredValues, GameStatusBadDataTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
