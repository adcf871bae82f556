#pragma once
// A status test runs against a fresh save folder of its own and reads the log.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "SaveStoreTestSupport.h"
#include "engine/Logger.h"
#include "engine/save/SaveStore.h"
#include "status/GameStatus.h"

namespace Orvel::MineSweeper {

inline void PrintTo(const GameStatus::MapRecord& r, std::ostream* out) {
  *out << "{" << r.playCount << ", " << r.playWin << ", " << r.bestPlayTime << ", " << r.totalPlayTime << "}";
}
inline void PrintTo(MapSize size, std::ostream* out) { *out << ToString(size); }

}  // namespace Orvel::MineSweeper

namespace StatusTesting {

using Orvel::MineSweeper::GameStatus;
using Orvel::MineSweeper::MapSize;
using Record = GameStatus::MapRecord;

// Everything the status keeps, to compare a whole status at once.
struct StatusValues {
  MapSize currentMapSize = MapSize::Easy;
  std::int32_t lightLevel = 0;
  bool soundOnOff = false;
  bool helpPlayed = false;
  bool reviewRequested = false;
  std::string nickname;
  std::map<MapSize, Record> records;
  friend bool operator==(const StatusValues&, const StatusValues&) = default;
};

inline void PrintTo(const StatusValues& v, std::ostream* out) {
  *out << ToString(v.currentMapSize) << " light " << v.lightLevel << " sound " << v.soundOnOff << " help "
       << v.helpPlayed << " review " << v.reviewRequested << " nickname \"" << v.nickname << "\"";
  for (const auto& [size, record] : v.records) {
    *out << " " << ToString(size) << " ";
    Orvel::MineSweeper::PrintTo(record, out);
  }
}

inline StatusValues ValuesOf(const GameStatus& status) {
  return {status.CurrentMapSize(),  status.LightLevel(), status.SoundOnOff(), status.HelpPlayed(),
          status.ReviewRequested(), status.Nickname(),   status.mapRecords};
}

inline void Apply(GameStatus& status, const StatusValues& values) {
  status.SetCurrentMapSize(values.currentMapSize);
  status.SetLightLevel(values.lightLevel);
  status.SetSoundOnOff(values.soundOnOff);
  status.SetHelpPlayed(values.helpPlayed);
  status.SetReviewRequested(values.reviewRequested);
  status.SetNickname(values.nickname);
  status.mapRecords = values.records;
}

// Stores `values` as an earlier start of the game would: loaded, then changed, then saved.
inline void SaveAsAnEarlierStart(const StatusValues& values) {
  GameStatus status;
  status.Load();
  Apply(status, values);
  status.Save();
}

// A status that differs from the defaults in every value.
inline StatusValues PlayedStatus() {
  return {MapSize::Normal,
          2,
          false,
          true,
          true,
          "Mira",
          {{MapSize::Easy, {10, 7, 35.25f, 600.5f}},
           {MapSize::Normal, {4, 3, 83.456f, 402.0f}},
           {MapSize::Hard, {2, 0, -1.0f, 310.75f}}}};
}

class StatusTest : public ::testing::Test {
 protected:
  StatusTest() { Engine::SetSaveFolder(folder_.Path()); }
  ~StatusTest() override {
    Engine::CloseSaves();
    Engine::SetSaveFolder({});
  }

  // The status as a fresh start of the game would load it.
  StatusValues LoadedFresh() {
    Engine::CloseSaves();
    GameStatus status;
    status.Load();
    return ValuesOf(status);
  }

  SaveStoreTesting::TempFolder folder_;
  Engine::LogCapture log_;
};

}  // namespace StatusTesting
