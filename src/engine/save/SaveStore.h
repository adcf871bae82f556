#pragma once
// The game's save store: typed values by string key, kept in one SQLite file,
// <folder>/save.db, or in the browser's storage on the web build. Nothing here
// throws; broken saved data is moved aside and a failing save returns false
// and is retried by the next save.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/save/SaveValue.h"

namespace Engine {

class SaveMedium;

class SaveStore {
 public:
  // Opens the platform's medium: <folder>/save.db, creating the folder and the
  // file when missing, or the browser's record.
  explicit SaveStore(std::filesystem::path folder);
  // Keeps the values in `medium` (tests, other platforms).
  explicit SaveStore(std::unique_ptr<SaveMedium> medium);
  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // The SQLite file of native builds.
  std::filesystem::path FilePath() const;

  Lookup<std::int32_t> TryLoadInt(std::string_view key);
  Lookup<bool> TryLoadBool(std::string_view key);
  Lookup<std::string> TryLoadString(std::string_view key);
  Lookup<std::vector<std::int32_t>> TryLoadIntList(std::string_view key);
  Lookup<std::vector<float>> TryLoadFloatList(std::string_view key);

  // An Unreadable lookup inside a Batch fails the batch: a save must not
  // write what it merged from a value it could not read.

  // The stored value, or `fallback` when the key is absent, holds another
  // type or cannot be read.
  std::int32_t LoadInt(std::string_view key, std::int32_t fallback);
  bool LoadBool(std::string_view key, bool fallback);
  std::string LoadString(std::string_view key, std::string fallback);
  std::vector<std::int32_t> LoadIntList(std::string_view key, std::vector<std::int32_t> fallback);
  std::vector<float> LoadFloatList(std::string_view key, std::vector<float> fallback);

  // False when the value did not reach the file. Outside a Batch each call is
  // its own transaction; inside one, the Batch's Commit decides.
  bool SaveInt(std::string_view key, std::int32_t value);
  bool SaveBool(std::string_view key, bool value);
  bool SaveString(std::string_view key, std::string_view value);
  bool SaveIntList(std::string_view key, std::span<const std::int32_t> values);
  bool SaveFloatList(std::string_view key, std::span<const float> values);

  // Inside a Batch: copies the value stored under `key`, decodable or not, to
  // "<key>.broken-YYYYMMDD-HHMMSS" before a save replaces it, and returns
  // that name (empty when it failed, which fails the batch).
  std::string KeepAside(std::string_view key);

  // Groups saves into one transaction: all of them reach the file or none do,
  // and what the batch reads stays as read until it commits (other copies of
  // the game wait), so a batch may read, merge and write.
  // Destroying an uncommitted Batch rolls it back. A Batch started while
  // another is open joins it; the outer one commits.
  class Batch {
   public:
    explicit Batch(SaveStore& store, Durability durability = Durability::PowerLoss);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // True when every save of the batch reached the file.
    bool Commit();
    // True once a read or a save of the batch failed: it can only roll back.
    bool Failed() const;

   private:
    SaveStore& store_;
    bool joined_ = false;
    bool finished_ = false;
    bool committed_ = false;
  };

 private:
  template <typename T>
  Lookup<T> Find(std::string_view key);
  bool Write(std::string_view key, SaveValue value);
  void FailBatch();

  void BeginBatch(Durability durability);
  bool CommitBatch();
  void AbandonBatch();
  void ReportSaveFailure(std::string_view reason);
  void ReportSaveWorks();

  std::filesystem::path folder_;
  std::unique_ptr<SaveMedium> medium_;
  bool saveFailing_ = false;
  bool inBatch_ = false;
  bool batchFailed_ = false;
  std::string batchError_;
};

// The process-wide store. Saves() opens it lazily in the folder last given to
// SetSaveFolder; without one, in $MS3D_SAVE_DIR, else the current directory.
// Setting another folder closes the open store; an empty path clears the choice.
void SetSaveFolder(std::filesystem::path folder);
// How the process-wide store opens its medium in a folder: the platform's
// (OpenSaveMedium) unless given here. Closes the open store.
using SaveMediumOpener = std::function<std::unique_ptr<SaveMedium>(const std::filesystem::path& folder)>;
void UseSaveMedium(SaveMediumOpener open);
SaveStore& Saves();
// Closes the process-wide store; the next Saves() opens it again.
void CloseSaves();

}  // namespace Engine
