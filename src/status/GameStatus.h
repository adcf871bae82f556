#pragma once
// The player's persistent status: settings, one-time flags, a nickname and one
// play record per board size, kept in the engine's save store.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/IGameStatus.h"
#include "shared/Enums.h"
#include "status/KeptPlay.h"

namespace Engine {
class SaveStore;
}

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
  // their defaults, each with a log line) and logs what was loaded. Loading
  // again keeps what this copy changed since, on top of what others stored,
  // and keeps this copy's settings (size, light, sound): they are what it
  // applies, and another copy's choice waits for the next start.
  void Load() override;
  // In one transaction, applies what this copy changed since it last loaded or
  // saved to what is stored now (plays added, a better time, a setting the
  // player changed), writes that, and takes the records and flags as the
  // status: another copy of the game on the same save loses nothing. Keeps or
  // drops the play in progress in the same transaction. Logs the values
  // written. Before the first Load there is nothing to save. A failed save
  // keeps the status in memory; the next save tries again.
  void Save() override;
  // Writes only the light level and the sound switch, merged as Save does.
  void SaveSetting();

  // NoMapType means the current size; a size without a record gives all zeros.
  MapRecord GetMapRecord(MapSize mapSize) const;
  // Counts the finished play on the current size; true when it set a new best time.
  bool UpdateResult(bool win) { return UpdateResult(currentMapSize_, win); }
  // Counts a finished play on `boardSize`, the size of the board it was played on.
  bool UpdateResult(MapSize boardSize, bool win);

  // The play in progress, or none (no board, no move yet, or the play ended).
  // Between two copies of the game the play moved last is the one kept.
  const std::optional<KeptPlay>& PlayInProgress() const { return playInProgress_; }
  void SetPlayInProgress(std::optional<KeptPlay> play) { playInProgress_ = std::move(play); }
  // After a move: writes the play in progress now, whatever another copy
  // kept; with none, drops the kept play if it is this copy's. One small
  // transaction that survives a killed process without waiting for the disk.
  bool KeepPlayInProgress();
  // The play kept in the store now, taken as this copy's own; nothing when
  // none is kept or the stored one cannot be read (said in the log; the next
  // kept move replaces it).
  std::optional<KeptPlay> TakeKeptPlay();
  // Where UpdateResult reads the finished play's time (0 when unset).
  void SetPlayTimeSource(std::function<float()> source) { playTimeSource_ = std::move(source); }

  // What reading the store found besides the values: lines to log about
  // values it repaired, the keys that hold a type the game cannot read, and
  // whether a read failed outright.
  struct ReadReport {
    std::vector<std::string> lines;
    std::vector<std::string_view> unknown;
    bool unreadable = false;
    void push_back(std::string line) { lines.push_back(std::move(line)); }
  };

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
  // Everything the store keeps, as one value.
  struct Stored {
    MapSize currentMapSize = MapSize::Easy;
    std::int32_t lightLevel = 0;
    bool soundOnOff = false;
    bool helpPlayed = false;
    bool reviewRequested = false;
    std::string nickname;
    std::array<MapRecord, 3> records{};
  };
  // Every key as the store holds it now; what had to be repaired goes to `fixes`.
  static Stored ReadStore(Engine::SaveStore& store, ReadReport& fixes);
  // What a first start holds.
  static Stored Defaults();
  Stored Current() const;
  void TakeAsCurrent(const Stored& stored);
  // The settings a copy applies (board size, light, sound) stay its own while
  // it runs: another copy's choice is stored, and taken at the next start.
  static Stored WithSettingsOf(Stored values, const Stored& own);
  // What this copy changed since `synced_`, applied to `theirs`.
  Stored MergedInto(const Stored& theirs) const;
  void LogRecords() const;
  // Stages the play in progress into the open batch; what it wrote goes to `written`.
  void StageKeptPlay(Engine::SaveStore& store, bool afterMove, std::optional<std::vector<std::int32_t>>& written);

  // What this copy last read from or wrote to the store; nothing before Load.
  std::optional<Stored> synced_;

  MapSize currentMapSize_ = MapSize::Easy;
  std::int32_t lightLevel_ = 0;
  bool soundOnOff_ = false;
  bool helpPlayed_ = false;
  bool reviewRequested_ = false;
  std::string nickname_;
  std::function<float()> playTimeSource_;
  std::optional<KeptPlay> playInProgress_;
  // The kept play as this copy last wrote or took it: a stored one equal to it is this copy's.
  std::optional<std::vector<std::int32_t>> keptWritten_;
};

}  // namespace Orvel::MineSweeper
