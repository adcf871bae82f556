/*
 * Keeps a set of saved values as one text record under a single storage key. Reads come from
 * memory; a write goes Begin, Put, then Commit or Rollback, working on a staged copy that replaces
 * the entries only once storage has taken the whole record. A record that cannot be parsed is
 * moved to another key before anything may be saved over it.
 */
#include "engine/RecordSaveMedium.h"

#include <fmt/format.h>

#include <utility>

#include "engine/Logger.h"
#include "engine/SaveRecord.h"

namespace Engine {

RecordSaveMedium::RecordSaveMedium(std::shared_ptr<KeyValueStorage> storage, std::string recordKey)
    : storage_(std::move(storage)), recordKey_(std::move(recordKey)) {
  Load();
}

std::string RecordSaveMedium::Where() const { return fmt::format("{} \"{}\"", storage_->Name(), recordKey_); }

void RecordSaveMedium::Load() {
  std::optional<std::string> text = storage_->Get(recordKey_);
  if (!text) return;
  SaveRecord::Parsed parsed = SaveRecord::Parse(*text);
  if (parsed.problem.empty()) {
    entries_ = std::move(parsed.entries);
    return;
  }
  // Kept in memory so that Begin can try the move again later.
  unreadRecord_ = std::move(text);
  unreadProblem_ = std::move(parsed.problem);
  if (!MoveAside())
    LogWarning(
        fmt::format("Saved record {} {} and cannot be kept under another key ({}); using default values "
                    "and saving nothing until it can",
                    Where(), unreadProblem_, error_));
}

bool RecordSaveMedium::MoveAside() {
  const std::string target =
      FreeBrokenName(recordKey_, [&](const std::string& key) { return storage_->Get(key).has_value(); });
  if (!storage_->Set(target, *unreadRecord_)) {
    error_ = fmt::format("{} refused a copy of {} bytes", storage_->Name(), unreadRecord_->size());
    return false;
  }
  // Removed only after the copy is stored, so a refused copy leaves the original in place.
  storage_->Remove(recordKey_);
  LogWarning(fmt::format("Saved record {} {}; kept it as \"{}\" and started an empty save store", Where(),
                         unreadProblem_, target));
  unreadRecord_.reset();
  return true;
}

bool RecordSaveMedium::Fail(std::string error) {
  error_ = std::move(error);
  return false;
}

Lookup<SaveValue> RecordSaveMedium::Read(std::string_view key) {
  // Between Begin and Commit, reads already see the staged values.
  const nlohmann::json& entries = staged_ ? *staged_ : entries_;
  const auto entry = entries.find(key);
  if (entry == entries.end()) return {};
  return SaveRecord::DecodeEntry(*entry);
}

bool RecordSaveMedium::Begin() {
  error_.clear();
  // Refusing here keeps Commit from overwriting the unread record.
  if (unreadRecord_ && !MoveAside())
    return Fail(fmt::format("the unreadable record there cannot be kept under another key ({})", error_));
  staged_ = entries_;
  return true;
}

// Needs a Begin before it, as it writes into the staged copy.
bool RecordSaveMedium::Put(std::string_view key, const SaveValue& value) {
  if (!SaveRecord::IsUtf8(key)) return Fail("a key is not UTF-8 text");
  std::optional<nlohmann::json> entry = SaveRecord::EncodeEntry(value);
  if (!entry) return Fail(fmt::format("the value of \"{}\" is not UTF-8 text", key));
  (*staged_)[std::string(key)] = std::move(*entry);
  return true;
}

bool RecordSaveMedium::Commit() {
  const std::string record = SaveRecord::Serialize(*staged_);
  if (!storage_->Set(recordKey_, record)) {
    // The staged values are dropped, and entries_ still holds what was there before Begin.
    staged_.reset();
    return Fail(fmt::format("{} refused the record of {} bytes (full?)", storage_->Name(), record.size()));
  }
  entries_ = std::move(*staged_);
  staged_.reset();
  return true;
}

void RecordSaveMedium::Rollback() { staged_.reset(); }

}  // namespace Engine
