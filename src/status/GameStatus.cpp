#include "status/GameStatus.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/Logger.h"
#include "engine/save/SaveStore.h"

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
// Not one of the status keys below: a store without it loads as before, and a
// build that does not know it loads a store with it.
constexpr std::string_view kKeptPlay = "KeptPlay";

// HoldsAnyKey tests these to tell an emptied store from a used one. A new key belongs here too, or
// a store holding only that key would pass for empty.
constexpr std::array<std::string_view, 10> kAllKeys{kCurrentMapSize,  kLightLevel,   kSoundOnOff, kHelpPlayed,
                                                    kReviewRequested, kNickname,     kPlayCount,  kPlayWin,
                                                    kBestPlayTime,    kTotalPlayTime};
// The position here is the index into Stored::records and into each stored list. Reordering it
// would hand the Easy results of existing saves to another size.
constexpr std::array<MapSize, 3> kBoardSizes{MapSize::Easy, MapSize::Normal, MapSize::Hard};
constexpr std::int32_t kDefaultLightLevel = 1;
// Any negative time means no win. Zero would not do, since no real time could beat it.
constexpr float kNoBestTime = -1.0f;

std::string_view BoolText(bool value) { return value ? "True" : "False"; }

using Fixes = GameStatus::ReadReport;

template <typename T>
T OrDefault(const Engine::Lookup<T>& found, std::string_view key, std::string_view typeName, T fallback,
            std::string_view fallbackText, Fixes& fixes) {
  if (found.status == LookupStatus::Unreadable) fixes.unreadable = true;
  if (found.status == LookupStatus::WrongType) {
    fixes.push_back(fmt::format("Stored \"{}\" is not {}; using the default {}", key, typeName, fallbackText));
    fixes.unknown.push_back(key);
  }
  return found.ValueOr(std::move(fallback));
}

// A setting that only has the values 0, 1 and 2.
std::int32_t LoadThreeWay(Engine::SaveStore& store, std::string_view key, std::int32_t fallback,
                          std::string_view fallbackText, Fixes& fixes) {
  const auto value = OrDefault(store.TryLoadInt(key), key, "a 32-bit integer", fallback, fallbackText, fixes);
  // A stored map size of 3 would be NoMapType; it fails this test and becomes 0, so the cast in
  // ReadStore gives a real board size.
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
  if (found.status == LookupStatus::Unreadable) fixes.unreadable = true;
  if (found.status == LookupStatus::WrongType) {
    fixes.push_back(fmt::format("Stored \"{}\" is not {}; using the defaults", key, typeName));
    fixes.unknown.push_back(key);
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

// Counts cannot be negative, wins cannot outnumber plays, times must be real
// numbers. Plays that could not be read are at least the wins: an unreadable
// count must not wipe out the wins beside it.
MapRecord Repaired(MapSize size, MapRecord record, bool countsRead, Fixes& fixes) {
  const auto fix = [&](std::string_view key, auto stored, auto replacement) {
    fixes.push_back(fmt::format("Stored \"{}\" of {} is {}; using {}", key, size, stored, replacement));
    return replacement;
  };
  if (record.playCount < 0) record.playCount = fix(kPlayCount, record.playCount, 0);
  if (record.playWin < 0) {
    record.playWin = fix(kPlayWin, record.playWin, 0);
  } else if (record.playWin > record.playCount && !countsRead) {
    fixes.push_back(fmt::format("\"{}\" of {} could not be read; counting its {} {} as plays", kPlayCount, size,
                                record.playWin, kPlayWin));
    record.playCount = record.playWin;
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

// Counts stop at the 32-bit limit instead of wrapping into negative numbers,
// which the next load would reset to 0.
std::int32_t CountWithin(std::int64_t count) {
  // The sum arrives in 64 bits, so 2147483647 + 1 is still exact here and comes back as
  // 2147483647.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

// Times stop at the largest float instead of becoming infinite.
float TimeWithin(double seconds) {
  // Clamping cannot catch NaN: its comparisons are all false, so NaN would pass through.
  if (std::isnan(seconds)) return 0.0f;
  return static_cast<float>(std::clamp<double>(seconds, 0.0, std::numeric_limits<float>::max()));
}

// Three-way merges of one stored value: `base` is what this copy last read or
// wrote, `mine` what it holds now, `theirs` what the store holds now. A value
// only one side changed takes that side's; when both changed it, the rule of
// the value decides.
template <typename T, typename Both>
T Merged(const T& base, const T& mine, const T& theirs, Both both) {
  // With base 5, mine 5 and theirs 8 the result is 8; with mine 6 and theirs 5 it is 6. The rule
  // runs when both differ from base, even if they moved to the same value.
  if (mine == base) return theirs;
  if (theirs == base) return mine;
  return both(mine, theirs);
}

// A setting: the player changed it here last, so this copy's value wins.
template <typename T>
T MergedSetting(const T& base, const T& mine, const T& theirs) {
  return Merged(base, mine, theirs, [](const T& m, const T&) { return m; });
}

// Plays, wins and time add up: both copies' additions count.
std::int32_t MergedCount(std::int32_t base, std::int32_t mine, std::int32_t theirs) {
  // The store's total plus what was added here since base: base 5, mine 6, theirs 8 gives 8 + 6 -
  // 5 = 9. The 64-bit parameters keep the sum from overflowing before CountWithin limits it.
  return Merged(base, mine, theirs, [base](std::int64_t m, std::int64_t t) { return CountWithin(t + m - base); });
}

float MergedTime(float base, float mine, float theirs) {
  return Merged(base, mine, theirs, [base](double m, double t) { return TimeWithin(t + m - base); });
}

// The better of two best times; negative is "no win yet".
float MergedBest(float base, float mine, float theirs) {
  return Merged(base, mine, theirs, [](float m, float t) {
    // The negative cases go first, or std::min would prefer -1 to a real time and erase the
    // record. With base -1, mine 50 and theirs 42 the result is 42.
    if (m < 0.0f) return t;
    if (t < 0.0f) return m;
    return std::min(m, t);
  });
}

void LogRecord(MapSize size, const MapRecord& record) {
  Engine::LogInfo(fmt::format("******************* {}", size));
  Engine::LogInfo(fmt::format("PlayCount : {}", record.playCount));
  Engine::LogInfo(fmt::format("PlayWin : {}", record.playWin));
  Engine::LogInfo(fmt::format("BestPlayTime : {}", record.bestPlayTime));
  Engine::LogInfo(fmt::format("TotalPlayTime : {}", record.totalPlayTime));
}

void LogFixes(const Fixes& fixes) {
  for (const auto& line : fixes.lines) Engine::LogWarning(line);
}

}  // namespace

float GameStatus::MapRecord::WinRate() const {
  // Without this, 0 / 0 would give NaN. Otherwise 3 wins in 4 plays give 75.
  if (playCount == 0) return 0.0f;
  return static_cast<float>(playWin) / static_cast<float>(playCount) * 100.0f;
}

GameStatus::Stored GameStatus::ReadStore(Engine::SaveStore& store, ReadReport& fixes) {
  Stored read;
  read.currentMapSize = static_cast<MapSize>(LoadThreeWay(store, kCurrentMapSize, 0, "Easy", fixes));
  read.lightLevel = LoadThreeWay(store, kLightLevel, kDefaultLightLevel, "1", fixes);
  read.soundOnOff = LoadFlag(store, kSoundOnOff, true, fixes);
  read.helpPlayed = LoadFlag(store, kHelpPlayed, false, fixes);
  read.reviewRequested = LoadFlag(store, kReviewRequested, false, fixes);
  read.nickname = OrDefault(store.TryLoadString(kNickname), kNickname, "a string", std::string(), "\"\"", fixes);

  const auto storedCounts = store.TryLoadIntList(kPlayCount);
  const auto counts = LoadPerSize(storedCounts, kPlayCount, "a list of 32-bit integers", 0, fixes);
  const auto wins = LoadPerSize(store.TryLoadIntList(kPlayWin), kPlayWin, "a list of 32-bit integers", 0, fixes);
  const auto bests =
      LoadPerSize(store.TryLoadFloatList(kBestPlayTime), kBestPlayTime, "a list of 32-bit floats", kNoBestTime, fixes);
  const auto totals =
      LoadPerSize(store.TryLoadFloatList(kTotalPlayTime), kTotalPlayTime, "a list of 32-bit floats", 0.0f, fixes);
  const bool countsRead = storedCounts.status != LookupStatus::WrongType;
  for (std::size_t i = 0; i < kBoardSizes.size(); ++i)
    read.records[i] = Repaired(kBoardSizes[i], MapRecord{counts[i], wins[i], bests[i], totals[i]}, countsRead, fixes);
  return read;
}

namespace {

// False for an empty store: a save file or record removed while the game ran.
bool HoldsAnyKey(Engine::SaveStore& store) {
  // Any status but Absent proves the key is there, so strings and lists can be asked for as an int
  // too. Save needs this test because ReadStore turns absent keys into defaults, which a merge
  // would take for another copy's changes.
  return std::any_of(kAllKeys.begin(), kAllKeys.end(),
                     [&](std::string_view key) { return store.TryLoadInt(key).status != LookupStatus::Absent; });
}

}  // namespace

GameStatus::Stored GameStatus::Current() const {
  Stored current{currentMapSize_, lightLevel_, soundOnOff_, helpPlayed_, reviewRequested_, nickname_, {}};
  for (std::size_t i = 0; i < kBoardSizes.size(); ++i) {
    const auto found = mapRecords.find(kBoardSizes[i]);
    // A record dropped from memory is no change of this copy's.
    current.records[i] = found != mapRecords.end() ? found->second : synced_ ? synced_->records[i] : MapRecord{};
  }
  return current;
}

// Leaves synced_ alone, since the callers need different bases: Load sets what it read, Save what
// it wrote.
void GameStatus::TakeAsCurrent(const Stored& stored) {
  currentMapSize_ = stored.currentMapSize;
  lightLevel_ = stored.lightLevel;
  soundOnOff_ = stored.soundOnOff;
  helpPlayed_ = stored.helpPlayed;
  reviewRequested_ = stored.reviewRequested;
  nickname_ = stored.nickname;
  for (std::size_t i = 0; i < kBoardSizes.size(); ++i) mapRecords[kBoardSizes[i]] = stored.records[i];
}

GameStatus::Stored GameStatus::WithSettingsOf(Stored values, const Stored& own) {
  values.currentMapSize = own.currentMapSize;
  values.lightLevel = own.lightLevel;
  values.soundOnOff = own.soundOnOff;
  return values;
}

GameStatus::Stored GameStatus::MergedInto(const Stored& theirs) const {
  // Without a base nothing in memory can be told apart as a change, so before the first Load the
  // store's values win outright.
  if (!synced_) return theirs;
  const Stored& base = *synced_;
  const Stored mine = Current();
  Stored merged;
  merged.currentMapSize = MergedSetting(base.currentMapSize, mine.currentMapSize, theirs.currentMapSize);
  merged.lightLevel = MergedSetting(base.lightLevel, mine.lightLevel, theirs.lightLevel);
  merged.soundOnOff = MergedSetting(base.soundOnOff, mine.soundOnOff, theirs.soundOnOff);
  merged.helpPlayed = MergedSetting(base.helpPlayed, mine.helpPlayed, theirs.helpPlayed);
  merged.reviewRequested = MergedSetting(base.reviewRequested, mine.reviewRequested, theirs.reviewRequested);
  merged.nickname = MergedSetting(base.nickname, mine.nickname, theirs.nickname);
  for (std::size_t i = 0; i < kBoardSizes.size(); ++i) {
    const MapRecord &b = base.records[i], &m = mine.records[i], &t = theirs.records[i];
    merged.records[i] = {MergedCount(b.playCount, m.playCount, t.playCount),
                         MergedCount(b.playWin, m.playWin, t.playWin),
                         MergedBest(b.bestPlayTime, m.bestPlayTime, t.bestPlayTime),
                         MergedTime(b.totalPlayTime, m.totalPlayTime, t.totalPlayTime)};
    // Wins merged from two copies never outnumber the plays merged with them.
    merged.records[i].playWin = std::min(merged.records[i].playWin, merged.records[i].playCount);
  }
  return merged;
}

GameStatus::Stored GameStatus::Defaults() {
  Stored defaults;
  defaults.lightLevel = kDefaultLightLevel;
  defaults.soundOnOff = true;
  defaults.records.fill(MapRecord{0, 0, kNoBestTime, 0.0f});
  return defaults;
}

void GameStatus::Load() {
  ReadReport fixes;
  Stored theirs = ReadStore(Engine::Saves(), fixes);
  if (fixes.unreadable && synced_) {
    Engine::LogWarning("The stored status cannot be read now; keeping the one in play");
    return;
  }
  // On a first load that cannot read, the game plays on defaults; taking them
  // as what was read makes the first save that can read merge this game's
  // plays into what is stored, not replace it.
  if (fixes.unreadable) {
    Engine::LogWarning(
        "The stored status cannot be read; playing on default values, and saving this game's plays into it once it "
        "can be read");
    theirs = Defaults();
  }
  if (synced_) {
    // The settings' base stays this copy's own last saved choice, so a
    // setting changed here and not yet saved still wins at the next save.
    TakeAsCurrent(WithSettingsOf(MergedInto(theirs), Current()));
    synced_ = WithSettingsOf(theirs, *synced_);
  } else {
    TakeAsCurrent(theirs);
    synced_ = theirs;
  }

  Engine::LogInfo("******************* Load Setting *******************");
  Engine::LogInfo(fmt::format("CurrentMapSize : {}", currentMapSize_));
  Engine::LogInfo(fmt::format("LightLevel : {}", lightLevel_));
  Engine::LogInfo(fmt::format("SoundOnOff : {}", BoolText(soundOnOff_)));
  Engine::LogInfo(fmt::format("HelpPlayed : {}", BoolText(helpPlayed_)));
  Engine::LogInfo(fmt::format("ReviewRequested : {}", BoolText(reviewRequested_)));
  Engine::LogInfo(fmt::format("Nickname : {}", nickname_));
  LogRecords();
  LogFixes(fixes);
}

void GameStatus::Save() {
  // Defaults written now would replace the player's stored settings.
  if (!synced_) {
    Engine::LogWarning("The status is not loaded yet; nothing to save");
    return;
  }
  auto& store = Engine::Saves();
  Engine::SaveStore::Batch batch(store);
  ReadReport fixes;
  // An emptied store (the file or record removed meanwhile) gets this copy's whole status.
  const Stored merged = HoldsAnyKey(store) ? MergedInto(ReadStore(store, fixes)) : Current();
  // What was merged from a value that could not be read must not be written;
  // the save fails as a whole (the store says so) and the next one tries again.
  if (batch.Failed()) {
    batch.Commit();
    return;
  }
  // A value of a type the game cannot read is kept as it is under another key.
  std::vector<std::pair<std::string_view, std::string>> keptAside;
  for (const std::string_view key : fixes.unknown) keptAside.emplace_back(key, store.KeepAside(key));

  Engine::LogInfo("******************* Save Setting *******************");
  Engine::LogInfo(fmt::format("CurrentMapSize : {}", merged.currentMapSize));
  Engine::LogInfo(fmt::format("LightLevel : {}", merged.lightLevel));
  Engine::LogInfo(fmt::format("SoundOnOff : {}", BoolText(merged.soundOnOff)));
  for (std::size_t i = 0; i < kBoardSizes.size(); ++i) LogRecord(kBoardSizes[i], merged.records[i]);
  LogFixes(fixes);

  store.SaveInt(kCurrentMapSize, static_cast<std::int32_t>(merged.currentMapSize));
  store.SaveInt(kLightLevel, merged.lightLevel);
  store.SaveBool(kSoundOnOff, merged.soundOnOff);
  store.SaveBool(kHelpPlayed, merged.helpPlayed);
  store.SaveBool(kReviewRequested, merged.reviewRequested);
  store.SaveString(kNickname, merged.nickname);
  std::vector<std::int32_t> counts, wins;
  std::vector<float> bests, totals;
  for (const MapRecord& record : merged.records) {
    counts.push_back(record.playCount);
    wins.push_back(record.playWin);
    bests.push_back(record.bestPlayTime);
    totals.push_back(record.totalPlayTime);
  }
  store.SaveIntList(kPlayCount, counts);
  store.SaveIntList(kPlayWin, wins);
  store.SaveFloatList(kBestPlayTime, bests);
  store.SaveFloatList(kTotalPlayTime, totals);
  std::optional<std::vector<std::int32_t>> written;
  StageKeptPlay(store, false, written);
  // On failure the store logs once and the next save tries again; the status stays in memory.
  if (!batch.Commit()) return;
  for (const auto& [key, name] : keptAside)
    Engine::LogWarning(fmt::format("Kept the stored \"{}\" the game could not read as \"{}\"", key, name));
  const Stored taken = WithSettingsOf(merged, Current());
  TakeAsCurrent(taken);
  synced_ = taken;
  keptWritten_ = std::move(written);
}

void GameStatus::SaveSetting() {
  if (!synced_) return;
  auto& store = Engine::Saves();
  Engine::SaveStore::Batch batch(store);
  ReadReport fixes;
  const Stored merged = MergedInto(ReadStore(store, fixes));
  if (batch.Failed()) {
    batch.Commit();
    return;
  }
  for (const std::string_view key : {kLightLevel, kSoundOnOff})
    if (std::find(fixes.unknown.begin(), fixes.unknown.end(), key) != fixes.unknown.end()) store.KeepAside(key);
  store.SaveInt(kLightLevel, merged.lightLevel);
  store.SaveBool(kSoundOnOff, merged.soundOnOff);
  if (!batch.Commit()) return;
  synced_->lightLevel = lightLevel_;
  synced_->soundOnOff = soundOnOff_;
}

void GameStatus::StageKeptPlay(Engine::SaveStore& store, bool afterMove,
                               std::optional<std::vector<std::int32_t>>& written) {
  written = keptWritten_;
  const auto stored = store.TryLoadIntList(kKeptPlay);
  const bool storedIsOurs = stored.IsFound() && keptWritten_ && stored.value == *keptWritten_;
  const bool noneKept = stored.status == LookupStatus::Absent || (stored.IsFound() && stored.value.empty());
  if (!playInProgress_) {
    // An ended or replaced play is never brought back; another copy's play stays kept.
    if (storedIsOurs && !stored.value.empty()) store.SaveIntList(kKeptPlay, std::vector<std::int32_t>{});
    written.reset();
    return;
  }
  std::vector<std::int32_t> encoded = playInProgress_->Encode();
  if (storedIsOurs && stored.value == encoded) return;
  // A save without a move keeps this copy's play only where another copy has
  // not moved its own play since: the play moved last is the one kept.
  if (!afterMove && !storedIsOurs && !noneKept) return;
  store.SaveIntList(kKeptPlay, encoded);
  written = std::move(encoded);
}

bool GameStatus::KeepPlayInProgress() {
  if (!playInProgress_ && !keptWritten_) return true;  // nothing of this copy's is kept
  auto& store = Engine::Saves();
  // Each move is one commit; the disk is synced at the next Save.
  Engine::SaveStore::Batch batch(store, Engine::Durability::KilledProcess);
  std::optional<std::vector<std::int32_t>> written;
  StageKeptPlay(store, true, written);
  if (!batch.Commit()) return false;
  keptWritten_ = std::move(written);
  return true;
}

std::optional<KeptPlay> GameStatus::TakeKeptPlay() {
  const auto stored = Engine::Saves().TryLoadIntList(kKeptPlay);
  if (stored.status == LookupStatus::Absent || (stored.IsFound() && stored.value.empty())) return std::nullopt;
  if (!stored.IsFound()) {
    Engine::LogWarning(fmt::format("Stored \"{}\" is not a list of 32-bit integers; starting a new board", kKeptPlay));
    return std::nullopt;
  }
  std::string problem;
  std::optional<KeptPlay> play = KeptPlay::Decode(stored.value, problem);
  if (!play) {
    Engine::LogWarning(fmt::format("Stored \"{}\" {}; starting a new board", kKeptPlay, problem));
    return std::nullopt;
  }
  keptWritten_ = stored.value;
  return play;
}

GameStatus::MapRecord GameStatus::GetMapRecord(MapSize mapSize) const {
  if (mapSize == MapSize::NoMapType) mapSize = currentMapSize_;
  const auto found = mapRecords.find(mapSize);
  return found != mapRecords.end() ? found->second : MapRecord{};
}

bool GameStatus::UpdateResult(MapSize boardSize, bool win) {
  if (!IsBoardSize(boardSize)) {
    Engine::LogWarning(fmt::format("UpdateResult with the size {}; the play is not counted", boardSize));
    return false;
  }
  const auto found = mapRecords.find(boardSize);
  MapRecord record = found != mapRecords.end() ? found->second : MapRecord{0, 0, kNoBestTime, 0.0f};
  const float playTime = playTimeSource_ ? playTimeSource_() : 0.0f;

  bool newBest = false;
  if (win) {
    record.playWin = CountWithin(std::int64_t{record.playWin} + 1);
    // Equalling the best time counts as a new best.
    if (record.bestPlayTime < 0.0f || playTime <= record.bestPlayTime) {
      record.bestPlayTime = playTime;
      newBest = true;
    }
  }
  record.playCount = CountWithin(std::int64_t{record.playCount} + 1);
  record.totalPlayTime = TimeWithin(double{record.totalPlayTime} + playTime);
  mapRecords[boardSize] = record;
  return newBest;
}

void GameStatus::LogRecords() const {
  for (const MapSize size : kBoardSizes)
    if (const auto found = mapRecords.find(size); found != mapRecords.end()) LogRecord(size, found->second);
}

}  // namespace Orvel::MineSweeper
