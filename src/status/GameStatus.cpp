#include "status/GameStatus.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/Logger.h"
#include "engine/SaveStore.h"

namespace Orvel::MineSweeper {
namespace {

using Engine::LookupStatus;
using MapRecord = GameStatus::MapRecord;

constexpr std::string_view kCurrentMapSize = "CurrentMapSize";
constexpr std::string_view kLightLevel = "LightLevel";
constexpr std::string_view kSoundOnOff = "SoundOnOff";
constexpr std::string_view kHelpPlayed = "HelpPlayed";
constexpr std::string_view kReviewRequested = "ReviewRequested";
constexpr std::string_view kNickname = "Nickname";
constexpr std::string_view kPlayCount = "PlayCount";
constexpr std::string_view kPlayWin = "PlayWin";
constexpr std::string_view kBestPlayTime = "BestPlayTime";
constexpr std::string_view kTotalPlayTime = "TotalPlayTime";

constexpr std::array<MapSize, 3> kBoardSizes{MapSize::Easy, MapSize::Normal, MapSize::Hard};
constexpr std::int32_t kDefaultLightLevel = 1;
constexpr float kNoBestTime = -1.0f;

std::string_view BoolText(bool value) { return value ? "True" : "False"; }

// What one Load had to repair; logged after the loaded values.
using Fixes = std::vector<std::string>;

template <typename T>
T OrDefault(const Engine::Lookup<T>& found, std::string_view key, std::string_view typeName, T fallback,
            std::string_view fallbackText, Fixes& fixes) {
  if (found.status == LookupStatus::WrongType)
    fixes.push_back(fmt::format("Stored \"{}\" is not {}; using the default {}", key, typeName, fallbackText));
  return found.ValueOr(std::move(fallback));
}

// A setting that only has the values 0, 1 and 2.
std::int32_t LoadThreeWay(Engine::SaveStore& store, std::string_view key, std::int32_t fallback,
                          std::string_view fallbackText, Fixes& fixes) {
  const auto value = OrDefault(store.TryLoadInt(key), key, "a 32-bit integer", fallback, fallbackText, fixes);
  if (value >= 0 && value <= 2) return value;
  fixes.push_back(fmt::format("Stored \"{}\" is {}, not 0, 1 or 2; using the default {}", key, value, fallbackText));
  return fallback;
}

bool LoadFlag(Engine::SaveStore& store, std::string_view key, bool fallback, Fixes& fixes) {
  return OrDefault(store.TryLoadBool(key), key, "a bool", fallback, BoolText(fallback), fixes);
}

// One entry per board size; missing sizes take `fallback`, extra entries are ignored.
template <typename T>
std::array<T, 3> LoadPerSize(const Engine::Lookup<std::vector<T>>& found, std::string_view key,
                             std::string_view typeName, T fallback, Fixes& fixes) {
  std::array<T, 3> values;
  values.fill(fallback);
  if (found.status == LookupStatus::WrongType) {
    fixes.push_back(fmt::format("Stored \"{}\" is not {}; using the defaults", key, typeName));
    return values;
  }
  if (!found.IsFound()) return values;
  const std::size_t stored = std::min(found.value.size(), values.size());
  std::copy_n(found.value.begin(), stored, values.begin());
  if (stored < values.size()) {
    std::vector<std::string_view> missing;
    for (std::size_t i = stored; i < values.size(); ++i) missing.push_back(ToString(kBoardSizes[i]));
    fixes.push_back(fmt::format("Stored \"{}\" has {} of 3 entries; using the default {} for {}", key, stored, fallback,
                                fmt::join(missing, ", ")));
  }
  return values;
}

// Counts cannot be negative, wins cannot outnumber plays, times must be real numbers.
MapRecord Repaired(MapSize size, MapRecord record, Fixes& fixes) {
  const auto fix = [&](std::string_view key, auto stored, auto replacement) {
    fixes.push_back(fmt::format("Stored \"{}\" of {} is {}; using {}", key, size, stored, replacement));
    return replacement;
  };
  if (record.playCount < 0) record.playCount = fix(kPlayCount, record.playCount, 0);
  if (record.playWin < 0) {
    record.playWin = fix(kPlayWin, record.playWin, 0);
  } else if (record.playWin > record.playCount) {
    fixes.push_back(fmt::format("Stored \"{}\" of {} is {}, above its {} {}; using {}", kPlayWin, size, record.playWin,
                                kPlayCount, record.playCount, record.playCount));
    record.playWin = record.playCount;
  }
  if (!std::isfinite(record.bestPlayTime)) record.bestPlayTime = fix(kBestPlayTime, record.bestPlayTime, kNoBestTime);
  if (!std::isfinite(record.totalPlayTime) || record.totalPlayTime < 0.0f)
    record.totalPlayTime = fix(kTotalPlayTime, record.totalPlayTime, 0.0f);
  return record;
}

void LogRecord(MapSize size, const MapRecord& record) {
  Engine::LogInfo(fmt::format("******************* {}", size));
  Engine::LogInfo(fmt::format("PlayCount : {}", record.playCount));
  Engine::LogInfo(fmt::format("PlayWin : {}", record.playWin));
  Engine::LogInfo(fmt::format("BestPlayTime : {}", record.bestPlayTime));
  Engine::LogInfo(fmt::format("TotalPlayTime : {}", record.totalPlayTime));
}

}  // namespace

float GameStatus::MapRecord::WinRate() const {
  if (playCount == 0) return 0.0f;
  return static_cast<float>(playWin) / static_cast<float>(playCount) * 100.0f;
}

void GameStatus::Load() {
  auto& store = Engine::Saves();
  Fixes fixes;

  currentMapSize_ = static_cast<MapSize>(LoadThreeWay(store, kCurrentMapSize, 0, "Easy", fixes));
  lightLevel_ = LoadThreeWay(store, kLightLevel, kDefaultLightLevel, "1", fixes);
  soundOnOff_ = LoadFlag(store, kSoundOnOff, true, fixes);
  helpPlayed_ = LoadFlag(store, kHelpPlayed, false, fixes);
  reviewRequested_ = LoadFlag(store, kReviewRequested, false, fixes);
  nickname_ = OrDefault(store.TryLoadString(kNickname), kNickname, "a string", std::string(), "\"\"", fixes);

  const auto counts = LoadPerSize(store.TryLoadIntList(kPlayCount), kPlayCount, "a list of 32-bit integers", 0, fixes);
  const auto wins = LoadPerSize(store.TryLoadIntList(kPlayWin), kPlayWin, "a list of 32-bit integers", 0, fixes);
  const auto bests =
      LoadPerSize(store.TryLoadFloatList(kBestPlayTime), kBestPlayTime, "a list of 32-bit floats", kNoBestTime, fixes);
  const auto totals =
      LoadPerSize(store.TryLoadFloatList(kTotalPlayTime), kTotalPlayTime, "a list of 32-bit floats", 0.0f, fixes);
  for (std::size_t i = 0; i < kBoardSizes.size(); ++i) {
    const MapSize size = kBoardSizes[i];
    mapRecords[size] = Repaired(size, MapRecord{counts[i], wins[i], bests[i], totals[i]}, fixes);
  }

  Engine::LogInfo("******************* Load Setting *******************");
  Engine::LogInfo(fmt::format("CurrentMapSize : {}", currentMapSize_));
  Engine::LogInfo(fmt::format("LightLevel : {}", lightLevel_));
  Engine::LogInfo(fmt::format("SoundOnOff : {}", BoolText(soundOnOff_)));
  Engine::LogInfo(fmt::format("HelpPlayed : {}", BoolText(helpPlayed_)));
  Engine::LogInfo(fmt::format("ReviewRequested : {}", BoolText(reviewRequested_)));
  Engine::LogInfo(fmt::format("Nickname : {}", nickname_));
  LogRecords();
  for (const auto& line : fixes) Engine::LogWarning(line);
}

void GameStatus::Save() {
  Engine::LogInfo("******************* Save Setting *******************");
  Engine::LogInfo(fmt::format("CurrentMapSize : {}", currentMapSize_));
  Engine::LogInfo(fmt::format("LightLevel : {}", lightLevel_));
  Engine::LogInfo(fmt::format("SoundOnOff : {}", BoolText(soundOnOff_)));
  LogRecords();
  // Partial records would overwrite the stored ones with short lists.
  const bool writeRecords = HasAllRecords();
  if (!writeRecords)
    Engine::LogWarning(
        "Play records are not loaded yet; keeping the stored PlayCount, PlayWin, BestPlayTime and "
        "TotalPlayTime");

  auto& store = Engine::Saves();
  Engine::SaveStore::Batch batch(store);
  store.SaveInt(kCurrentMapSize, static_cast<std::int32_t>(currentMapSize_));
  store.SaveInt(kLightLevel, lightLevel_);
  store.SaveBool(kSoundOnOff, soundOnOff_);
  store.SaveBool(kHelpPlayed, helpPlayed_);
  store.SaveBool(kReviewRequested, reviewRequested_);
  store.SaveString(kNickname, nickname_);
  if (writeRecords) {
    std::vector<std::int32_t> counts, wins;
    std::vector<float> bests, totals;
    for (const MapSize size : kBoardSizes) {
      const MapRecord& record = mapRecords.at(size);
      counts.push_back(record.playCount);
      wins.push_back(record.playWin);
      bests.push_back(record.bestPlayTime);
      totals.push_back(record.totalPlayTime);
    }
    store.SaveIntList(kPlayCount, counts);
    store.SaveIntList(kPlayWin, wins);
    store.SaveFloatList(kBestPlayTime, bests);
    store.SaveFloatList(kTotalPlayTime, totals);
  }
  // On failure the store logs once and the next save tries again; the status stays in memory.
  batch.Commit();
}

void GameStatus::SaveSetting() {
  auto& store = Engine::Saves();
  Engine::SaveStore::Batch batch(store);
  store.SaveInt(kLightLevel, lightLevel_);
  store.SaveBool(kSoundOnOff, soundOnOff_);
  batch.Commit();
}

GameStatus::MapRecord GameStatus::GetMapRecord(MapSize mapSize) const {
  if (mapSize == MapSize::NoMapType) mapSize = currentMapSize_;
  const auto found = mapRecords.find(mapSize);
  return found != mapRecords.end() ? found->second : MapRecord{};
}

bool GameStatus::UpdateResult(bool win) {
  if (!IsBoardSize(currentMapSize_)) {
    Engine::LogWarning(fmt::format("UpdateResult with CurrentMapSize {}; the play is not counted", currentMapSize_));
    return false;
  }
  const auto found = mapRecords.find(currentMapSize_);
  MapRecord record = found != mapRecords.end() ? found->second : MapRecord{0, 0, kNoBestTime, 0.0f};
  const float playTime = playTimeSource_ ? playTimeSource_() : 0.0f;

  bool newBest = false;
  if (win) {
    ++record.playWin;
    // Equalling the best time counts as a new best.
    if (record.bestPlayTime < 0.0f || playTime <= record.bestPlayTime) {
      record.bestPlayTime = playTime;
      newBest = true;
    }
  }
  ++record.playCount;
  record.totalPlayTime += playTime;
  mapRecords[currentMapSize_] = record;
  return newBest;
}

bool GameStatus::HasAllRecords() const {
  return std::all_of(kBoardSizes.begin(), kBoardSizes.end(),
                     [this](MapSize size) { return mapRecords.contains(size); });
}

void GameStatus::LogRecords() const {
  for (const MapSize size : kBoardSizes)
    if (const auto found = mapRecords.find(size); found != mapRecords.end()) LogRecord(size, found->second);
}

}  // namespace Orvel::MineSweeper
