#pragma once
// The player's persistent status: settings, one-time flags, a nickname and one
// play record per board size, kept in the engine's save store.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/IGameStatus.h"
#include "shared/Enums.h"

namespace Orvel::MineSweeper {

class GameStatus : public Kivo::Core::IGameStatus {
 public:
  struct MapRecord {
    std::int32_t playCount = 0;
    std::int32_t playWin = 0;
    float bestPlayTime = 0.0f;  // seconds; negative means no win yet
    float totalPlayTime = 0.0f;

    // Percent of plays won; 0 before the first play.
    float WinRate() const;
    friend bool operator==(const MapRecord&, const MapRecord&) = default;
  };

  // The records of Easy, Normal and Hard; empty until Load.
  std::map<MapSize, MapRecord> mapRecords;

  // Reads every value from the save store (bad stored values fall back to
  // their defaults, each with a log line) and logs what was loaded.
  void Load() override;
  // Logs, then writes every value in one transaction. A failed save keeps the
  // status in memory; the store retries with the next save.
  void Save() override;
  // Writes only the light level and the sound switch.
  void SaveSetting();

  // NoMapType means the current size; a size without a record gives all zeros.
  MapRecord GetMapRecord(MapSize mapSize) const;
  // Counts the finished play on the current size; true when it set a new best time.
  bool UpdateResult(bool win);
  // Where UpdateResult reads the finished play's time (0 when unset).
  void SetPlayTimeSource(std::function<float()> source) { playTimeSource_ = std::move(source); }

  MapSize CurrentMapSize() const { return currentMapSize_; }
  void SetCurrentMapSize(MapSize size) { currentMapSize_ = size; }
  std::int32_t LightLevel() const { return lightLevel_; }
  void SetLightLevel(std::int32_t level) { lightLevel_ = level; }
  bool SoundOnOff() const { return soundOnOff_; }
  void SetSoundOnOff(bool on) { soundOnOff_ = on; }
  bool HelpPlayed() const { return helpPlayed_; }
  void SetHelpPlayed(bool played) { helpPlayed_ = played; }
  bool ReviewRequested() const { return reviewRequested_; }
  void SetReviewRequested(bool requested) { reviewRequested_ = requested; }
  const std::string& Nickname() const { return nickname_; }
  void SetNickname(std::string nickname) { nickname_ = std::move(nickname); }

 private:
  bool HasAllRecords() const;
  void LogRecords() const;

  MapSize currentMapSize_ = MapSize::Easy;
  std::int32_t lightLevel_ = 0;
  bool soundOnOff_ = false;
  bool helpPlayed_ = false;
  bool reviewRequested_ = false;
  std::string nickname_;
  std::function<float()> playTimeSource_;
};

}  // namespace Orvel::MineSweeper
