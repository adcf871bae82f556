// The native save medium: one SQLite file, <folder>/save.db.
#include "engine/save/SaveMedium.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/Logger.h"

namespace Engine {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "save.db";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value"
    ") WITHOUT ROWID";
constexpr const char* kSelect = "SELECT type, value FROM entries WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)";
constexpr int kValueColumn = 1;
constexpr int kValueParameter = 3;

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct SqlFailure {
  int code = SQLITE_OK;
  std::string message;
};

// Errors that say the file itself is no save database of ours (as opposed to a
// full disk or a read-only folder, which the next attempt may get past).
bool IsBrokenFile(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR;
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* statement, int index, const std::vector<unsigned char>& bytes) {
  // A null pointer would bind NULL, so an empty list is bound as an empty blob.
  if (bytes.empty()) {
    sqlite3_bind_zeroblob(statement, index, 0);
    return;
  }
  sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// Lists are stored as little-endian 32-bit words, whatever the device's byte order.
template <typename T>
std::vector<unsigned char> EncodeList(const std::vector<T>& values) {
  static_assert(sizeof(T) == 4);
  std::vector<unsigned char> bytes;
  bytes.reserve(values.size() * 4);
  for (const T value : values) {
    const auto word = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(word >> shift));
  }
  return bytes;
}

template <typename T>
std::optional<std::vector<T>> DecodeList(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, kValueColumn) != SQLITE_BLOB) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row, kValueColumn));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, kValueColumn));
  if (size % 4 != 0) return std::nullopt;
  std::vector<T> values;
  values.reserve(size / 4);
  for (std::size_t offset = 0; offset < size; offset += 4) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= std::uint32_t{bytes[offset + i]} << (8 * i);
    values.push_back(std::bit_cast<T>(word));
  }
  return values;
}

std::optional<std::int64_t> DecodeInteger(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, kValueColumn) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(row, kValueColumn);
}

std::optional<std::int32_t> DecodeInt(sqlite3_stmt* row) {
  const auto value = DecodeInteger(row);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<bool> DecodeBool(sqlite3_stmt* row) {
  const auto value = DecodeInteger(row);
  if (!value || (*value != 0 && *value != 1)) return std::nullopt;
  return *value == 1;
}

std::optional<std::string> DecodeString(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, kValueColumn) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, kValueColumn));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, kValueColumn));
  return std::string(text ? text : "", size);
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// SQLite's integrity report spans lines; a log message must not.
std::string OneLine(std::string_view text) {
  constexpr std::size_t kLongest = 160;
  std::string line;
  for (const char c : text.substr(0, kLongest)) {
    if (c == '\n') line += "; ";
    else line += c;
  }
  if (text.size() > kLongest) line += "...";
  return line;
}

// For an SQLite URI: everything but unreserved characters and '/' is escaped.
std::string PercentEncoded(std::string_view path) {
  std::string encoded;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') encoded += c;
    else encoded += fmt::format("%{:02X}", byte);
  }
  return encoded;
}

// Why `file` cannot be a save database, or nothing when SQLite should try it.
std::optional<std::string> InspectFile(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (!fs::exists(status)) return std::nullopt;
  if (fs::is_directory(status)) return "is a directory";
  if (!fs::is_regular_file(status)) return "is not a regular file";

  std::ifstream in(file, std::ios::binary);
  if (!in) return fmt::format("cannot be read ({})", std::generic_category().message(errno));
  // A new database can be empty while its first pages still sit in the WAL.
  if (SizeOf(file) == 0) {
    if (SizeOf(WithSuffix(file, "-wal")) > 0) return std::nullopt;
    return "is empty";
  }
  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  unsigned char header[18] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (in.gcount() < static_cast<std::streamsize>(kMagic.size()) ||
      std::string_view(reinterpret_cast<const char*>(header), kMagic.size()) != kMagic)
    return "is not an SQLite database";
  // The file is whole pages; the page size is stored big-endian, 1 meaning 65536.
  const unsigned encodedPageSize = header[16] << 8 | header[17];
  const std::uintmax_t pageSize = encodedPageSize == 1 ? 65536 : encodedPageSize;
  const std::uintmax_t size = SizeOf(file);
  if (pageSize < 512 || size < pageSize || size % pageSize != 0) return "is cut short";
  return std::nullopt;
}

// A read-only save.db makes SQLite create its -wal and -shm read-only too;
// once the file is writable again, those would keep every save failing.
// Returns what was repaired, or nothing.
std::optional<std::string> RepairCompanionsLeftReadOnly(const fs::path& file) {
  struct stat fileStat {};
  if (stat(file.c_str(), &fileStat) != 0 || access(file.c_str(), W_OK) != 0) return std::nullopt;
  std::string repaired;
  for (const std::string_view suffix : {"-wal", "-shm"}) {
    const fs::path companion = WithSuffix(file, suffix);
    if (!Exists(companion) || access(companion.c_str(), W_OK) == 0) continue;
    if (chmod(companion.c_str(), fileStat.st_mode & 0666) != 0) continue;
    if (!repaired.empty()) repaired += " and ";
    repaired += companion.filename().string();
  }
  if (repaired.empty()) return std::nullopt;
  return repaired;
}

fs::path FreeBrokenPath(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder / FreeBrokenName(file.filename().string(), [&](const std::string& name) {
           return Exists(folder / name) || Exists(WithSuffix(folder / name, "-wal"));
         });
}

// One open SQLite connection with its prepared statements.
class Connection {
 public:
  // A connection that can save; SQLite may still open the file read-only.
  static std::unique_ptr<Connection> OpenForSaving(const fs::path& file, SqlFailure& failure) {
    auto connection = Connect(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, failure);
    if (!connection || !connection->SetupForSaving(failure)) return nullptr;
    if (connection->IsReadOnly()) connection->readOnlyReason_ = "the save file is read-only";
    return connection;
  }

  // Reads the file as it stands, for when it cannot be opened for saving (a
  // read-only folder leaves no room for the WAL's index).
  static std::unique_ptr<Connection> OpenForReading(const fs::path& file, std::string_view whyNotSaving,
                                                    SqlFailure& failure) {
    const std::string uri = fmt::format("file:{}?immutable=1", PercentEncoded(file.string()));
    auto connection = Connect(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, failure);
    if (!connection || !connection->CheckIntegrity(failure) ||
        !connection->Prepare(kSelect, connection->select_, failure))
      return nullptr;
    connection->readOnlyReason_ = whyNotSaving;
    return connection;
  }

  template <typename Visit>
  bool Read(std::string_view key, Visit visit) {
    sqlite3_stmt* statement = select_.get();
    sqlite3_reset(statement);
    BindText(statement, 1, key);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      const auto* tag = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      visit(std::string_view(tag ? tag : ""), statement);
    }
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok) RememberError();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
  }

  template <typename Bind>
  bool Upsert(std::string_view key, std::string_view tag, Bind bind) {
    sqlite3_stmt* statement = upsert_.get();
    sqlite3_reset(statement);
    BindText(statement, 1, key);
    BindText(statement, 2, tag);
    bind(statement, kValueParameter);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok) RememberError();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
  }

  bool IsReadOnly() const { return !readOnlyReason_.empty() || sqlite3_db_readonly(db_.get(), "main") == 1; }
  // Why saves cannot go through this connection.
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }

  bool Begin() { return Run(begin_.get()); }
  // FULL syncs the WAL at each commit. NORMAL leaves that to the checkpoints,
  // and those (a copy into save.db with two syncs, every 1000 pages) wait for
  // the next FULL commit: run inside a commit that should not wait, one would
  // stall one move in a thousand by some 15 ms.
  bool SyncEachCommit(bool full) {
    if (full == syncsEachCommit_) return true;
    SqlFailure failure;
    if (!Execute(full ? "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=1000"
                      : "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0",
                 failure)) {
      lastError_ = failure.message;
      return false;
    }
    syncsEachCommit_ = full;
    return true;
  }
  bool Commit() { return Run(commit_.get()); }
  void RollbackIfOpen() {
    if (!sqlite3_get_autocommit(db_.get())) Run(rollback_.get());
  }

  // True when the file was deleted or renamed under the open connection.
  bool HasMoved() {
    int moved = 0;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    return moved != 0;
  }

  const std::string& LastError() const { return lastError_; }

  explicit Connection(Database db) : db_(std::move(db)) {}

 private:
  static std::unique_ptr<Connection> Connect(const std::string& name, int flags, SqlFailure& failure) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Database db(raw);  // closed even when opening failed
    if (rc != SQLITE_OK) {
      failure = {rc, db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)};
      return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), 2000);
    return std::make_unique<Connection>(std::move(db));
  }

  bool SetupForSaving(SqlFailure& failure) {
    // WAL keeps the last complete commit readable whatever moment the process dies;
    // FULL also syncs each commit, so a save survives losing power right after it.
    if (!Execute("PRAGMA journal_mode=WAL", failure) || !Execute("PRAGMA synchronous=FULL", failure)) return false;
    if (!CheckIntegrity(failure) || !Execute(kSchema, failure)) return false;
    return Prepare(kSelect, select_, failure) && Prepare(kUpsert, upsert_, failure) &&
           Prepare("BEGIN IMMEDIATE", begin_, failure) && Prepare("COMMIT", commit_, failure) &&
           Prepare("ROLLBACK", rollback_, failure);
  }

  bool Execute(const char* sql, SqlFailure& failure) {
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    failure = {rc, sqlite3_errmsg(db_.get())};
    return false;
  }

  bool CheckIntegrity(SqlFailure& failure) {
    Statement check;
    if (!Prepare("PRAGMA quick_check", check, failure)) return false;
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
      failure = {rc, sqlite3_errmsg(db_.get())};
      return false;
    }
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (verdict && std::string_view(verdict) == "ok") return true;
    failure = {SQLITE_CORRUPT, fmt::format("integrity check failed: {}", OneLine(verdict ? verdict : "no verdict"))};
    return false;
  }

  bool Prepare(const char* sql, Statement& statement, SqlFailure& failure) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
    statement.reset(raw);
    if (rc == SQLITE_OK) return true;
    failure = {rc, sqlite3_errmsg(db_.get())};
    return false;
  }

  bool Run(sqlite3_stmt* statement) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok) RememberError();
    sqlite3_reset(statement);
    return ok;
  }

  void RememberError() { lastError_ = sqlite3_errmsg(db_.get()); }

  // Declared first so the statements are finalized before the database closes.
  Database db_;
  Statement select_, upsert_, begin_, commit_, rollback_;
  std::string lastError_;
  std::string readOnlyReason_;
  bool syncsEachCommit_ = true;
};

}  // namespace

class SqliteSaveFile final : public SaveMedium {
 public:
  explicit SqliteSaveFile(fs::path folder) : folder_(std::move(folder)) {
    if (!Open()) ReportOpenFailure();
  }

  Lookup<SaveValue> Read(std::string_view key) override;
  bool Begin() override;
  void SetDurability(Durability durability) override { durability_ = durability; }
  bool Put(std::string_view key, const SaveValue& value) override;
  bool Commit() override;
  void Rollback() override;
  std::string LastError() const override { return error_; }
  std::string Where() const override { return FilePath().string(); }

 private:
  fs::path FilePath() const { return folder_ / kFileName; }
  bool Open();
  bool EnsureOpen();
  bool EnsureWritable();
  bool MoveAside(const fs::path& file, std::string_view reason);
  bool Fail(std::string error);
  void ReportOpenFailure();
  void ReportHiddenWal();
  void ReportReadFailure(std::string_view key);

  fs::path folder_;
  std::unique_ptr<Connection> connection_;
  std::string openError_;
  std::string error_;
  bool openFailureLogged_ = false;
  bool readFailureLogged_ = false;
  bool hiddenWalLogged_ = false;
  bool saveFailed_ = false;
  Durability durability_ = Durability::PowerLoss;
};

// ---- opening ----

bool SqliteSaveFile::Open() {
  connection_.reset();
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    openError_ = fmt::format("cannot create the folder {} ({})", folder_.string(), ec.message());
    return false;
  }
  if (!fs::is_directory(folder_, ec)) {
    openError_ = fmt::format("{} is not a folder", folder_.string());
    return false;
  }

  const fs::path file = FilePath();
  if (const auto problem = InspectFile(file); problem && !MoveAside(file, *problem)) return false;
  if (const auto repaired = RepairCompanionsLeftReadOnly(file))
    LogInfo(fmt::format("Save file {} was opened read-only at an earlier start; made {} writable again", file.string(),
                        *repaired));
  const bool existed = Exists(file);

  SqlFailure failure;
  connection_ = Connection::OpenForSaving(file, failure);
  if (!connection_ && IsBrokenFile(failure.code)) {
    if (!MoveAside(file, fmt::format("is not a readable save database ({})", failure.message))) return false;
    connection_ = Connection::OpenForSaving(file, failure);
  }
  // Keep what is stored readable, so a later save cannot replace it with defaults.
  if (!connection_ && existed) {
    SqlFailure readFailure;
    connection_ = Connection::OpenForReading(file, fmt::format("it cannot be opened for writing ({})", failure.message),
                                             readFailure);
    if (connection_) ReportHiddenWal();
  }
  if (!connection_) {
    // A file this attempt created and could not fill (a full disk) holds
    // nothing; left behind, the next attempt would take it for a broken save.
    if (!existed && SizeOf(file) == 0 && SizeOf(WithSuffix(file, "-wal")) == 0) {
      std::error_code ec;
      fs::remove(file, ec);
    }
    openError_ = failure.message;
    return false;
  }
  openFailureLogged_ = false;
  return true;
}

bool SqliteSaveFile::MoveAside(const fs::path& file, std::string_view reason) {
  const fs::path target = FreeBrokenPath(file);
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    openError_ = fmt::format("{} {} and cannot be moved aside ({})", file.string(), reason, ec.message());
    return false;
  }
  // The WAL belongs to the broken file; left behind it would be replayed into the new one.
  const fs::path wal = WithSuffix(file, "-wal");
  if (Exists(wal)) {
    fs::rename(wal, WithSuffix(target, "-wal"), ec);
    if (ec) fs::remove(wal, ec);
  }
  fs::remove(WithSuffix(file, "-shm"), ec);
  LogWarning(fmt::format("Save file {} {}; moved it to {} and started an empty save store", file.string(), reason,
                         target.string()));
  return true;
}

bool SqliteSaveFile::EnsureOpen() {
  if (connection_) return true;
  if (Open()) return true;
  ReportOpenFailure();
  return false;
}

bool SqliteSaveFile::EnsureWritable() {
  if (connection_ && connection_->HasMoved()) {
    LogWarning(fmt::format("Save file {} was removed while the game ran; saving to a new one", FilePath().string()));
    connection_.reset();
  }
  if (connection_ && !connection_->IsReadOnly()) return true;
  if (!Open()) return false;
  if (!connection_->IsReadOnly()) return true;
  openError_ = connection_->ReadOnlyReason();
  return false;
}

// ---- reporting: each trouble is logged once, not on every retry ----

void SqliteSaveFile::ReportOpenFailure() {
  // Without a file nothing stored is missed; the failing save says why.
  if (openFailureLogged_ || !Exists(FilePath())) return;
  openFailureLogged_ = true;
  LogWarning(fmt::format("Cannot open the save store {}: {}; using default values", FilePath().string(), openError_));
}

// Reading without the WAL's index shows the file as of its last checkpoint;
// saves merge into what is stored once they work, so these commits stay.
void SqliteSaveFile::ReportHiddenWal() {
  const fs::path wal = WithSuffix(FilePath(), "-wal");
  if (hiddenWalLogged_ || SizeOf(wal) == 0) return;
  hiddenWalLogged_ = true;
  LogWarning(
      fmt::format("Save file {} has newer saves in {} that cannot be read while the folder is read-only; "
                  "showing the older ones, and saving nothing until the folder can be written",
                  FilePath().string(), wal.string()));
}

void SqliteSaveFile::ReportReadFailure(std::string_view key) {
  if (readFailureLogged_) return;
  readFailureLogged_ = true;
  LogWarning(fmt::format("Cannot read \"{}\" from {}: {}; using its default value", key, FilePath().string(),
                         connection_ ? connection_->LastError() : openError_));
}

// ---- reading ----

namespace {

std::optional<SaveValue> Decode(std::string_view tag, sqlite3_stmt* row) {
  const auto widen = [](auto value) { return value ? std::optional<SaveValue>(std::move(*value)) : std::nullopt; };
  const auto& names = kSaveTypeNames;
  if (tag == names[0]) return widen(DecodeInt(row));
  if (tag == names[1]) return widen(DecodeBool(row));
  if (tag == names[2]) return widen(DecodeString(row));
  if (tag == names[3]) return widen(DecodeList<std::int32_t>(row));
  if (tag == names[4]) return widen(DecodeList<float>(row));
  return std::nullopt;
}

// Lists go in as blobs of little-endian words, the rest as SQLite's own types.
void BindValue(sqlite3_stmt* statement, int index, const SaveValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) BindText(statement, index, v);
        else if constexpr (std::is_same_v<T, bool>) sqlite3_bind_int(statement, index, v ? 1 : 0);
        else if constexpr (std::is_same_v<T, std::int32_t>) sqlite3_bind_int(statement, index, v);
        else BindBlob(statement, index, EncodeList(v));
      },
      value);
}

}  // namespace

Lookup<SaveValue> SqliteSaveFile::Read(std::string_view key) {
  Lookup<SaveValue> result;
  if (!EnsureOpen()) return result;
  const bool ok = connection_->Read(key, [&](std::string_view tag, sqlite3_stmt* row) {
    result.status = LookupStatus::WrongType;
    if (auto value = Decode(tag, row)) result = {LookupStatus::Found, std::move(*value)};
  });
  if (!ok) ReportReadFailure(key);
  return result;
}

// ---- saving: a failure drops the connection, so the next save reopens (and
// re-creates the folder if needed) ----

bool SqliteSaveFile::Fail(std::string error) {
  error_ = std::move(error);
  saveFailed_ = true;
  return false;
}

bool SqliteSaveFile::Begin() {
  saveFailed_ = false;
  error_.clear();
  if (!EnsureWritable()) return Fail(openError_);
  if (!connection_->SyncEachCommit(durability_ == Durability::PowerLoss)) return Fail(connection_->LastError());
  return connection_->Begin() || Fail(connection_->LastError());
}

bool SqliteSaveFile::Put(std::string_view key, const SaveValue& value) {
  return connection_->Upsert(key, TypeNameOf(value), [&](sqlite3_stmt* s, int index) { BindValue(s, index, value); }) ||
         Fail(connection_->LastError());
}

bool SqliteSaveFile::Commit() {
  if (connection_->HasMoved()) Fail("the save file was removed while saving");
  else if (!connection_->Commit()) Fail(connection_->LastError());
  if (!saveFailed_) return true;
  Rollback();
  return false;
}

void SqliteSaveFile::Rollback() {
  if (connection_) connection_->RollbackIfOpen();
  if (saveFailed_) connection_.reset();
}

std::unique_ptr<SaveMedium> OpenSaveMedium(const fs::path& folder) { return std::make_unique<SqliteSaveFile>(folder); }

}  // namespace Engine
