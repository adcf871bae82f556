#pragma once
// Saves kept as one record (SaveRecord.h) under one key of a key-value
// storage: the browser's localStorage on the web build. Every commit writes
// the whole record, so a save is all there or not at all. Reads and saves
// start from the record as stored now, so what another tab saved is seen. A
// record that cannot be read is kept under another key and the store starts
// empty; a storage that refuses to be read gets nothing written into it.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/save/KeyValueStorage.h"
#include "engine/save/SaveMedium.h"

namespace Engine {

class RecordSaveMedium final : public SaveMedium {
 public:
  RecordSaveMedium(std::shared_ptr<KeyValueStorage> storage, std::string recordKey);

  Lookup<SaveValue> Read(std::string_view key) override;
  bool Begin() override;
  bool Put(std::string_view key, const SaveValue& value) override;
  bool Copy(std::string_view from, std::string_view to) override;
  bool Commit() override;
  void Rollback() override;
  std::string LastError() const override { return error_; }
  std::string Where() const override;

 private:
  // Takes the record as stored now; false when the storage refused the read.
  bool Refresh();
  bool MoveAside();
  bool Fail(std::string error);

  std::shared_ptr<KeyValueStorage> storage_;
  std::string recordKey_;
  std::optional<std::string> readText_;                // the stored text `entries_` came from
  nlohmann::json entries_ = nlohmann::json::object();  // as last read or committed
  std::optional<nlohmann::json> staged_;               // during a save
  // A record that could not be read and not yet be kept aside; saving over it
  // would lose it, so saves fail until it is moved.
  std::optional<std::string> unreadRecord_;
  std::string unreadProblem_;
  bool readsRefused_ = false;
  std::string error_;
};

}  // namespace Engine
