/*
 * Puts typed loads and saves on top of a SaveMedium and groups writes into batches. The typed
 * saves all go through Write, which opens a batch of one when none is open; a Batch made inside
 * another joins it, and only the outer one commits. The first failure in a batch sticks: later
 * writes return false and the commit rolls back. The functions at the end keep one process-wide
 * store, opened on first use.
 */
#include "engine/save/SaveStore.h"

#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "engine/Logger.h"
#include "engine/save/SaveMedium.h"

namespace Engine {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kFileName = "save.db";
}  // namespace

// The medium is opened from the member, since the parameter has been moved from; folder_ must
// therefore be declared before medium_.
SaveStore::SaveStore(fs::path folder) : folder_(std::move(folder)), medium_(OpenSaveMedium(folder_)) {}

SaveStore::SaveStore(std::unique_ptr<SaveMedium> medium) : medium_(std::move(medium)) {}

SaveStore::~SaveStore() = default;

fs::path SaveStore::FilePath() const { return folder_ / kFileName; }

// ---- reading ----

template <typename T>
Lookup<T> SaveStore::Find(std::string_view key) {
  Lookup<SaveValue> stored = medium_->Read(key);
  // A failed read inside a batch fails the batch, since the caller may be about to save something
  // merged from a value it could not see.
  if (stored.status == LookupStatus::Unreadable && inBatch_) FailBatch();
  if (!stored.IsFound()) return {stored.status};
  // The type must match exactly, with no conversion: a stored bool loaded as an int gives
  // WrongType.
  if (auto* value = std::get_if<T>(&stored.value)) return {LookupStatus::Found, std::move(*value)};
  return {LookupStatus::WrongType};
}

Lookup<std::int32_t> SaveStore::TryLoadInt(std::string_view key) { return Find<std::int32_t>(key); }
Lookup<bool> SaveStore::TryLoadBool(std::string_view key) { return Find<bool>(key); }
Lookup<std::string> SaveStore::TryLoadString(std::string_view key) { return Find<std::string>(key); }
Lookup<std::vector<std::int32_t>> SaveStore::TryLoadIntList(std::string_view key) {
  return Find<std::vector<std::int32_t>>(key);
}
Lookup<std::vector<float>> SaveStore::TryLoadFloatList(std::string_view key) { return Find<std::vector<float>>(key); }

std::int32_t SaveStore::LoadInt(std::string_view key, std::int32_t fallback) {
  return TryLoadInt(key).ValueOr(fallback);
}
bool SaveStore::LoadBool(std::string_view key, bool fallback) { return TryLoadBool(key).ValueOr(fallback); }
std::string SaveStore::LoadString(std::string_view key, std::string fallback) {
  return TryLoadString(key).ValueOr(std::move(fallback));
}
std::vector<std::int32_t> SaveStore::LoadIntList(std::string_view key, std::vector<std::int32_t> fallback) {
  return TryLoadIntList(key).ValueOr(std::move(fallback));
}
std::vector<float> SaveStore::LoadFloatList(std::string_view key, std::vector<float> fallback) {
  return TryLoadFloatList(key).ValueOr(std::move(fallback));
}

// ---- saving ----

bool SaveStore::Write(std::string_view key, SaveValue value) {
  if (!inBatch_) {
    Batch batch(*this);
    // Recurses just once, as the batch has set inBatch_. The result can be ignored because a
    // failure is kept in batchFailed_ and makes Commit return false.
    Write(key, std::move(value));
    return batch.Commit();
  }
  if (batchFailed_) return false;
  if (medium_->Put(key, value)) return true;
  FailBatch();
  return false;
}

void SaveStore::FailBatch() {
  // Keeps the first error, which is the cause; a later one would replace it in the log.
  if (batchFailed_) return;
  batchFailed_ = true;
  batchError_ = medium_->LastError();
}

// Copies the raw value under a free name within the open batch, so the copy is committed or
// dropped with the batch's other writes. Returns an empty name outside a batch or on failure.
std::string SaveStore::KeepAside(std::string_view key) {
  if (!inBatch_ || batchFailed_) return {};
  bool readFailed = false;
  const std::string name = FreeBrokenName(key, [&](const std::string& candidate) {
    const LookupStatus status = medium_->Read(candidate).status;
    // A name that cannot be looked up ends the search; the copy is not made.
    readFailed = readFailed || status == LookupStatus::Unreadable;
    // Only Absent means free; a value of the wrong type still occupies its name. Answering false
    // after a failed read stops a search that could otherwise go on forever.
    return status != LookupStatus::Absent && !readFailed;
  });
  if (!readFailed && medium_->Copy(key, name)) return name;
  FailBatch();
  return {};
}

bool SaveStore::SaveInt(std::string_view key, std::int32_t value) { return Write(key, value); }
bool SaveStore::SaveBool(std::string_view key, bool value) { return Write(key, value); }
bool SaveStore::SaveString(std::string_view key, std::string_view value) { return Write(key, std::string(value)); }
bool SaveStore::SaveIntList(std::string_view key, std::span<const std::int32_t> values) {
  return Write(key, std::vector<std::int32_t>(values.begin(), values.end()));
}
bool SaveStore::SaveFloatList(std::string_view key, std::span<const float> values) {
  return Write(key, std::vector<float>(values.begin(), values.end()));
}

// ---- reporting: a failing save is logged once, not on every retry ----

void SaveStore::ReportSaveFailure(std::string_view reason) {
  if (saveFailing_) return;
  saveFailing_ = true;
  LogWarning(fmt::format("Cannot save to {}: {}; the game goes on and tries again at the next save", medium_->Where(),
                         reason));
}

void SaveStore::ReportSaveWorks() {
  if (!saveFailing_) return;
  saveFailing_ = false;
  LogInfo(fmt::format("Saving to {} works again", medium_->Where()));
}

// ---- batches ----

void SaveStore::BeginBatch(Durability durability) {
  // Stays set even when Begin fails, so that later writes are turned away by batchFailed_ instead
  // of each opening a batch of its own.
  inBatch_ = true;
  medium_->SetDurability(durability);
  batchFailed_ = !medium_->Begin();
  batchError_ = batchFailed_ ? medium_->LastError() : std::string();
}

bool SaveStore::CommitBatch() {
  inBatch_ = false;
  if (batchFailed_) {
    // Also reached when Begin itself failed, so a medium must accept Rollback with nothing staged.
    medium_->Rollback();
  } else if (!medium_->Commit()) {
    // No Rollback follows a failed Commit: the medium has to drop its staged values itself, as
    // RecordSaveMedium does.
    batchFailed_ = true;
    batchError_ = medium_->LastError();
  }
  if (!batchFailed_) {
    ReportSaveWorks();
    return true;
  }
  ReportSaveFailure(batchError_);
  return false;
}

void SaveStore::AbandonBatch() {
  inBatch_ = false;
  medium_->Rollback();
}

SaveStore::Batch::Batch(SaveStore& store, Durability durability) : store_(store) {
  if (store_.inBatch_) {
    // A joined batch leaves the durability to the outer one; its own argument is ignored.
    joined_ = true;
    return;
  }
  store_.BeginBatch(durability);
}

SaveStore::Batch::~Batch() {
  // Leaving the scope without Commit drops the batch. A joined one drops nothing: its writes stay
  // in the outer batch.
  if (!joined_ && !finished_) store_.AbandonBatch();
}

bool SaveStore::Batch::Failed() const { return store_.batchFailed_; }

bool SaveStore::Batch::Commit() {
  // Writes nothing yet: true means only that the batch has not failed so far, and the outer commit
  // still can.
  if (joined_) return !store_.batchFailed_;
  // A repeated Commit returns the first answer without touching the medium again.
  if (!finished_) {
    finished_ = true;
    committed_ = store_.CommitBatch();
  }
  return committed_;
}

std::string FreeBrokenName(std::string_view name, const std::function<bool(const std::string&)>& isTaken) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // strftime and not fmt's chrono: that one brings the whole of std::locale into the wasm.
  char stamp[32];
  // The stamp takes 15 characters and a terminator, well within the buffer.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = fmt::format("{}.broken-{}", name, stamp);
  std::string candidate = base;
  for (int counter = 2; isTaken(candidate); ++counter) candidate = fmt::format("{}-{}", base, counter);
  return candidate;
}

// ---- the process-wide store ----

namespace {

// Without a folder the default one is used, and without an opener the platform's medium.
struct SaveService {
  std::optional<fs::path> folder;
  SaveMediumOpener open;
  std::unique_ptr<SaveStore> store;
};

SaveService& Service() {
  // Built on the first call, so it is ready even when another file's static initialiser asks for
  // it.
  static SaveService service;
  return service;
}

fs::path DefaultSaveFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* fromEnvironment = std::getenv("MS3D_SAVE_DIR"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  return ec ? fs::path(".") : current;
}

}  // namespace

void SetSaveFolder(fs::path folder) {
  auto& service = Service();
  // Compared before the folder is moved from below. Setting the same folder keeps the open store;
  // another one, or an empty one, closes it, and references from Saves() are then no longer valid.
  if (service.store && (folder.empty() || service.store->Folder() != folder)) service.store.reset();
  if (folder.empty()) service.folder.reset();
  else service.folder = std::move(folder);
}

void UseSaveMedium(SaveMediumOpener open) {
  auto& service = Service();
  // Closed so that the next Saves() goes through the new opener.
  service.store.reset();
  service.open = std::move(open);
}

SaveStore& Saves() {
  auto& service = Service();
  if (service.store) return *service.store;
  const fs::path folder = service.folder.value_or(DefaultSaveFolder());
  service.store =
      service.open ? std::make_unique<SaveStore>(service.open(folder)) : std::make_unique<SaveStore>(folder);
  return *service.store;
}

// Not final: the next Saves() opens a store again with the same folder and opener.
void CloseSaves() { Service().store.reset(); }

}  // namespace Engine
