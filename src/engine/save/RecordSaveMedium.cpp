/*
 * Works on a parsed copy of the stored record: Refresh brings entries_ up to date, Begin copies
 * them to staged_, Put and Copy change only that copy, and Commit writes it out and makes it the
 * new entries_. Put, Copy and Commit dereference staged_, so they need a successful Begin first. A
 * record that does not parse goes to MoveAside, and while that fails Begin fails too.
 */
#include "engine/save/RecordSaveMedium.h"

#include <fmt/format.h>

#include <utility>

#include "engine/Logger.h"
#include "engine/save/SaveRecord.h"

namespace Engine {

RecordSaveMedium::RecordSaveMedium(std::shared_ptr<KeyValueStorage> storage, std::string recordKey)
    : storage_(std::move(storage)), recordKey_(std::move(recordKey)) {
  Refresh();
}

std::string RecordSaveMedium::Where() const { return fmt::format("{} \"{}\"", storage_->Name(), recordKey_); }

bool RecordSaveMedium::Refresh() {
  StorageRead read = storage_->Get(recordKey_);
  if (read.status == StorageRead::Status::Refused) {
    // Not "no record": the stored one may hold years of plays.
    if (!readsRefused_)
      LogWarning(
          fmt::format("Cannot read the saved record {}: the storage is unavailable; using default values and "
                      "saving nothing until it can be read",
                      Where()));
    // Set after the warning, so one outage is logged once however many reads it refuses; entries_
    // keeps what was last read.
    readsRefused_ = true;
    return false;
  }
  if (readsRefused_) LogInfo(fmt::format("Reading the saved record {} works again", Where()));
  readsRefused_ = false;
  if (!read.IsFound()) {
    readText_.reset();
    entries_ = nlohmann::json::object();
    return true;
  }
  // Besides saving a parse, this keeps a broken record that could not be moved from warning on
  // every read; Begin retries the move instead.
  if (readText_ == read.text) return true;  // unchanged since the last read
  readText_ = read.text;
  SaveRecord::Parsed parsed = SaveRecord::Parse(read.text);
  entries_ = std::move(parsed.entries);
  if (parsed.problem.empty()) {
    unreadRecord_.reset();  // another tab saved over it
    return true;
  }
  unreadRecord_ = std::move(read.text);
  unreadProblem_ = std::move(parsed.problem);
  if (!MoveAside())
    LogWarning(
        fmt::format("Saved record {} {} and cannot be kept under another key ({}); using default values "
                    "and saving nothing until it can",
                    Where(), unreadProblem_, error_));
  // True even when the move failed: the storage did answer, and reads then see empty entries.
  return true;
}

// Copies first and removes second, so a refused copy leaves the original record where it was.
bool RecordSaveMedium::MoveAside() {
  const std::string target =
      FreeBrokenName(recordKey_, [&](const std::string& key) { return storage_->Get(key).IsFound(); });
  if (!storage_->Set(target, *unreadRecord_)) {
    error_ = fmt::format("{} refused a copy of {} bytes", storage_->Name(), unreadRecord_->size());
    return false;
  }
  storage_->Remove(recordKey_);
  LogWarning(fmt::format("Saved record {} {}; kept it as \"{}\" and started an empty save store", Where(),
                         unreadProblem_, target));
  unreadRecord_.reset();
  // Forgotten so that the same broken text, if it is stored again, is parsed and moved again
  // rather than taken as unchanged.
  readText_.reset();
  return true;
}

bool RecordSaveMedium::Fail(std::string error) {
  error_ = std::move(error);
  return false;
}

Lookup<SaveValue> RecordSaveMedium::Read(std::string_view key) {
  // Inside a save the staged values answer without a refresh, so a read sees earlier Puts.
  if (!staged_ && !Refresh()) {
    error_ = fmt::format("{} refuses to be read", storage_->Name());
    return {LookupStatus::Unreadable};
  }
  const nlohmann::json& entries = staged_ ? *staged_ : entries_;
  const auto entry = entries.find(key);
  if (entry == entries.end()) return {};
  return SaveRecord::DecodeEntry(*entry);
}

bool RecordSaveMedium::Begin() {
  error_.clear();
  // A save starts from what is stored now, never from a guess.
  if (!Refresh()) return Fail("the storage refuses to be read, and a save could replace a record it cannot see");
  if (unreadRecord_ && !MoveAside())
    return Fail(fmt::format("the unreadable record there cannot be kept under another key ({})", error_));
  staged_ = entries_;
  return true;
}

bool RecordSaveMedium::Put(std::string_view key, const SaveValue& value) {
  if (!SaveRecord::IsUtf8(key)) return Fail("a key is not UTF-8 text");
  std::optional<nlohmann::json> entry = SaveRecord::EncodeEntry(value);
  if (!entry) return Fail(fmt::format("the value of \"{}\" is not UTF-8 text", key));
  (*staged_)[std::string(key)] = std::move(*entry);
  return true;
}

bool RecordSaveMedium::Copy(std::string_view from, std::string_view to) {
  const auto entry = staged_->find(from);
  if (entry == staged_->end()) return Fail(fmt::format("there is no \"{}\" to copy", from));
  if (!SaveRecord::IsUtf8(to)) return Fail("a key is not UTF-8 text");
  nlohmann::json copy = *entry;
  (*staged_)[std::string(to)] = std::move(copy);
  return true;
}

bool RecordSaveMedium::Commit() {
  std::string record = SaveRecord::Serialize(*staged_);
  if (!storage_->Set(recordKey_, record)) {
    // entries_ and readText_ stay as they were, because a refused Set leaves the earlier record
    // stored.
    staged_.reset();
    return Fail(fmt::format("{} refused the record of {} bytes (full?)", storage_->Name(), record.size()));
  }
  entries_ = std::move(*staged_);
  // Remembering the text just written lets the next Refresh recognise this commit as unchanged and
  // skip the parse.
  readText_ = std::move(record);
  staged_.reset();
  return true;
}

void RecordSaveMedium::Rollback() { staged_.reset(); }

}  // namespace Engine
