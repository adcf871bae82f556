/*
 * Keeps typed values under string keys in one SQLite file and puts availability first: a load that
 * cannot be answered yields a status or fallback, and a failed save returns false and is logged.
 * Find runs the load functions and Write the save functions, both through one Connection that
 * holds the database handle and its prepared statements. A write outside a batch opens a batch of
 * its own, so saved values reach the file through BeginBatch, Upsert and CommitBatch. Open
 * inspects the file first, renames a broken one aside and falls back to a read-only connection
 * when writing is impossible. The batch flags, connection_ and the last error texts are shared by
 * these paths, and Saves() hands out the process-wide store.
 */
#include "engine/SaveStore.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/Logger.h"

namespace Engine {
namespace fs = std::filesystem;

namespace {

// The tags below go into the type column beside each value, and Find compares them on load.
// Renaming one turns the entries already stored under it into WrongType.
constexpr std::string_view kFileName = "save.db";
constexpr std::string_view kIntTag = "int";
constexpr std::string_view kBoolTag = "bool";
constexpr std::string_view kStringTag = "string";
constexpr std::string_view kIntListTag = "int_list";
constexpr std::string_view kFloatListTag = "float_list";

// The value column has no declared type, so SQLite keeps what was bound without converting it. The
// decoders rely on this when they check the storage class of a row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value"
    ") WITHOUT ROWID";
constexpr const char* kSelect = "SELECT type, value FROM entries WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)";
// Result columns count from 0 and parameters from 1: value is column 1 of kSelect and parameter 3
// of kUpsert. Change these together with the SQL above.
constexpr int kValueColumn = 1;
constexpr int kValueParameter = 3;

// sqlite3_close_v2 accepts null and puts off the real close while statements are still alive.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Carries the code next to the text because Open decides by the code whether to move the file
// aside, while the message is for the log.
struct SqlFailure {
  int code = SQLITE_OK;
  std::string message;
};

// Errors that say the file itself is no save database of ours (as opposed to a
// full disk or a read-only folder, which the next attempt may get past).
bool IsBrokenFile(int code) {
  // Connections report extended codes, whose low byte is the primary one: 267
  // (SQLITE_CORRUPT_VTAB) & 0xff = 11 (SQLITE_CORRUPT).
  const int primary = code & 0xff;
  // SQLITE_ERROR counts too: if the file has an entries table with other columns, CREATE TABLE IF
  // NOT EXISTS leaves it alone and preparing kSelect or kUpsert then fails with this code.
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR;
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view need not outlive this call.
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
std::vector<unsigned char> EncodeList(std::span<const T> values) {
  // The bit_cast to a 32-bit word and the four bytes per element both depend on this size.
  static_assert(sizeof(T) == 4);
  std::vector<unsigned char> bytes;
  bytes.reserve(values.size() * 4);
  for (const T value : values) {
    const auto word = std::bit_cast<std::uint32_t>(value);
    // The lowest byte goes first: the integer 258 (0x00000102) becomes 02 01 00 00, and 1.0f
    // (0x3F800000) becomes 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(word >> shift));
  }
  return bytes;
}

// Reverses EncodeList. Gives nothing when the value is no blob or its length is not a multiple of
// 4, so a 10-byte blob is refused whole instead of yielding two elements.
template <typename T>
std::optional<std::vector<T>> DecodeList(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, kValueColumn) != SQLITE_BLOB) return std::nullopt;
  // SQLite returns null for an empty blob. The size is then 0, the loop does not run and the
  // result is an empty list, not a failure.
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row, kValueColumn));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, kValueColumn));
  if (size % 4 != 0) return std::nullopt;
  std::vector<T> values;
  values.reserve(size / 4);
  for (std::size_t offset = 0; offset < size; offset += 4) {
    std::uint32_t word = 0;
    // Widen to 32 unsigned bits before shifting; a plain int would overflow when a byte of 128 or
    // more moves up by 24.
    for (int i = 0; i < 4; ++i) word |= std::uint32_t{bytes[offset + i]} << (8 * i);
    values.push_back(std::bit_cast<T>(word));
  }
  return values;
}

// Checks the storage class first, because sqlite3_column_int64 would convert text or a float to a
// number without complaint.
std::optional<std::int64_t> DecodeInteger(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, kValueColumn) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(row, kValueColumn);
}

std::optional<std::int32_t> DecodeInt(sqlite3_stmt* row) {
  const auto value = DecodeInteger(row);
  // SQLite integers have 64 bits. A stored 2147483648 is one above the largest int32 and is
  // refused rather than wrapped to a negative number.
  if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<bool> DecodeBool(sqlite3_stmt* row) {
  const auto value = DecodeInteger(row);
  // SaveBool writes 0 or 1, so another number means the row was not written by it.
  if (!value || (*value != 0 && *value != 1)) return std::nullopt;
  return *value == 1;
}

std::optional<std::string> DecodeString(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, kValueColumn) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, kValueColumn));
  // Ask for the length after the text: sqlite3_column_text settles the encoding that the byte
  // count refers to. Using the length also keeps NUL characters inside the string.
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, kValueColumn));
  return std::string(text ? text : "", size);
}

// Path += appends without a separator, so "save.db" with "-wal" becomes "save.db-wal", the name
// SQLite gives its companion file; / would make a child path.
fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

// Looks at a symbolic link itself, not at its target, so a dangling link still counts as a taken
// name.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// An error gives 0, so a missing file and an empty one look the same to the caller.
std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// SQLite's integrity report spans lines; a log message must not.
std::string OneLine(std::string_view text) {
  // The limit counts characters of the input: a 200-character report is cut to its first 160 plus
  // "...". Line breaks become two characters, so the result can be a little longer.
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
  // A '?' left as it is would start the URI's query and cut the path short. For example, "my
  // saves?/a" becomes "my%20saves%3F/a".
  std::string encoded;
  for (const char c : path) {
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes above
    // 127.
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
  // A missing file is no problem: SQLite creates it when it is opened for saving.
  if (!fs::exists(status)) return std::nullopt;
  if (fs::is_directory(status)) return "is a directory";
  if (!fs::is_regular_file(status)) return "is not a regular file";

  std::ifstream in(file, std::ios::binary);
  if (!in) return fmt::format("cannot be read ({})", std::generic_category().message(errno));
  // A new database can be empty while its first pages still sit in the WAL.
  if (SizeOf(file) == 0) {
    // The committed data may be in the WAL alone, so calling this file broken would move away a
    // good save.
    if (SizeOf(WithSuffix(file, "-wal")) > 0) return std::nullopt;
    return "is empty";
  }
  // The explicit length of 16 keeps the closing NUL, which is part of the signature.
  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  // Zeroed, because a file of 16 or 17 bytes passes the signature check without filling the
  // page-size bytes; the size test below then rejects it.
  unsigned char header[18] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (in.gcount() < static_cast<std::streamsize>(kMagic.size()) ||
      std::string_view(reinterpret_cast<const char*>(header), kMagic.size()) != kMagic)
    return "is not an SQLite database";
  // The file is whole pages; the page size is stored big-endian, 1 meaning 65536.
  const unsigned encodedPageSize = header[16] << 8 | header[17];
  const std::uintmax_t pageSize = encodedPageSize == 1 ? 65536 : encodedPageSize;
  const std::uintmax_t size = SizeOf(file);
  // Bytes 10 00 mean 4096-byte pages. A file of 10000 bytes leaves a remainder of 1808 and is cut
  // short, while 8192 bytes pass as two pages.
  if (pageSize < 512 || size < pageSize || size % pageSize != 0) return "is cut short";
  return std::nullopt;
}

// save.db.broken-YYYYMMDD-HHMMSS, with -2, -3... when taken: nothing is overwritten.
fs::path FreeBrokenName(const fs::path& file) {
  // Gives a name in the same folder, so the move is a plain rename within one file system.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string base = fmt::format("{}.broken-{:%Y%m%d-%H%M%S}", file.filename().string(), local);
  const fs::path folder = file.parent_path();
  fs::path candidate = folder / base;
  // The WAL is renamed along with the database, so both names must be free; a rename would
  // silently replace an existing file.
  for (int counter = 2; Exists(candidate) || Exists(WithSuffix(candidate, "-wal")); ++counter)
    candidate = folder / fmt::format("{}-{}", base, counter);
  return candidate;
}

}  // namespace

// One open SQLite connection with its prepared statements.
class SaveStore::Connection {
 public:
  // A connection that can save; SQLite may still open the file read-only.
  static std::unique_ptr<Connection> OpenForSaving(const fs::path& file, SqlFailure& failure) {
    // On failure the result is null and `failure` says why; Open uses the code to choose between
    // moving the file aside and reading it as it stands.
    auto connection = Connect(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, failure);
    if (!connection || !connection->SetupForSaving(failure)) return nullptr;
    if (connection->IsReadOnly()) connection->readOnlyReason_ = "the save file is read-only";
    return connection;
  }

  // Reads the file as it stands, for when it cannot be opened for saving (a
  // read-only folder leaves no room for the WAL's index).
  static std::unique_ptr<Connection> OpenForReading(const fs::path& file, std::string_view whyNotSaving,
                                                    SqlFailure& failure) {
    // With immutable=1 SQLite takes no locks and needs no files beside the database, which is what
    // a read-only folder requires.
    const std::string uri = fmt::format("file:{}?immutable=1", PercentEncoded(file.string()));
    auto connection = Connect(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, failure);
    // Only the select statement is prepared here. The other four stay null, and IsReadOnly() keeps
    // batches from reaching them.
    if (!connection || !connection->CheckIntegrity(failure) ||
        !connection->Prepare(kSelect, connection->select_, failure))
      return nullptr;
    // Must not be empty: this text is what marks the connection as read-only.
    connection->readOnlyReason_ = whyNotSaving;
    return connection;
  }

  // Calls `visit` once when the key exists and not at all when it is missing; both return true,
  // and false means SQLite failed. The tag and the row point into the statement, so `visit` must
  // copy what it keeps before the reset below.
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
    // The message has to be taken before the reset, since a later SQLite call may replace it.
    if (!ok) RememberError();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
  }

  // Writes a key with its tag and value, replacing an earlier entry even if its type was
  // different. `bind` receives the statement and the index of the value parameter. The statement
  // is reset and its bindings cleared afterwards, so the next key starts with none of these
  // values.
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

  // A connection from OpenForReading is known by its reason; asking SQLite also catches a file
  // opened for saving that turned out to be write-protected.
  bool IsReadOnly() const { return !readOnlyReason_.empty() || sqlite3_db_readonly(db_.get(), "main") == 1; }
  // Why saves cannot go through this connection.
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }

  bool Begin() { return Run(begin_.get()); }
  bool Commit() { return Run(commit_.get()); }
  void RollbackIfOpen() {
    // Autocommit is off only while a transaction is open. SQLite ends the transaction itself after
    // some errors, and a ROLLBACK would then fail.
    if (!sqlite3_get_autocommit(db_.get())) Run(rollback_.get());
  }

  // True when the file was deleted or renamed under the open connection.
  bool HasMoved() {
    int moved = 0;
    // Where the file system layer cannot tell, assume the file is still in place.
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
      // SQLite normally gives a handle even when opening fails, and it holds the detailed message.
      // Without a handle, the general text for the code has to do.
      failure = {rc, db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)};
      return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Waits up to 2000 ms for a lock held by another connection before reporting that the database
    // is busy.
    sqlite3_busy_timeout(db.get(), 2000);
    return std::make_unique<Connection>(std::move(db));
  }

  bool SetupForSaving(SqlFailure& failure) {
    // WAL keeps the last complete commit readable whatever moment the process dies;
    // FULL also syncs each commit, so a save survives losing power right after it.
    if (!Execute("PRAGMA journal_mode=WAL", failure) || !Execute("PRAGMA synchronous=FULL", failure)) return false;
    // The table must exist before the statements are prepared, because SQLite resolves table and
    // column names while preparing.
    if (!CheckIntegrity(failure) || !Execute(kSchema, failure)) return false;
    // BEGIN IMMEDIATE takes the write lock at once, so a conflict with another writer shows when
    // the batch begins, not at its first write.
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

  // A sound file answers with the single row "ok". Anything else is reported as SQLITE_CORRUPT,
  // which IsBrokenFile recognises, so Open moves the file aside. A step that fails keeps its own
  // code.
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
    // The raw pointer is null after a failed prepare, so the statement is then left empty.
    statement.reset(raw);
    if (rc == SQLITE_OK) return true;
    failure = {rc, sqlite3_errmsg(db_.get())};
    return false;
  }

  bool Run(sqlite3_stmt* statement) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok) RememberError();
    // Returns the statement to its start so that the next batch can run it again.
    sqlite3_reset(statement);
    return ok;
  }

  void RememberError() { lastError_ = sqlite3_errmsg(db_.get()); }

  // Declared first so the statements are finalized before the database closes.
  Database db_;
  Statement select_, upsert_, begin_, commit_, rollback_;
  std::string lastError_;
  std::string readOnlyReason_;
};

// A store that cannot open still exists: loads try again through EnsureOpen and batches through
// EnsureWritable.
SaveStore::SaveStore(fs::path folder) : folder_(std::move(folder)) {
  if (!Open()) ReportOpenFailure();
}

// Defined here because destroying the connection needs the complete Connection type.
SaveStore::~SaveStore() = default;

fs::path SaveStore::FilePath() const { return folder_ / kFileName; }

// ---- opening ----

bool SaveStore::Open() {
  // Close first, as the file may be renamed below and is then opened afresh.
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
  // Catches wrong or truncated files before SQLite sees them. MoveAside fills openError_ when it
  // fails.
  if (const auto problem = InspectFile(file); problem && !MoveAside(file, *problem)) return false;

  SqlFailure failure;
  connection_ = Connection::OpenForSaving(file, failure);
  // SQLite can find damage that the header does not show. After the move the name is free, so the
  // second attempt creates a new database.
  if (!connection_ && IsBrokenFile(failure.code)) {
    if (!MoveAside(file, fmt::format("is not a readable save database ({})", failure.message))) return false;
    connection_ = Connection::OpenForSaving(file, failure);
  }
  // Keep what is stored readable, so a later save cannot replace it with defaults.
  if (!connection_ && Exists(file)) {
    // Kept apart from `failure`, so that openError_ tells why saving failed and not why the
    // fallback did.
    SqlFailure readFailure;
    connection_ = Connection::OpenForReading(file, fmt::format("it cannot be opened for writing ({})", failure.message),
                                             readFailure);
  }
  if (!connection_) {
    openError_ = failure.message;
    return false;
  }
  // Allows the next failure to be logged again after a success.
  openFailureLogged_ = false;
  return true;
}

bool SaveStore::MoveAside(const fs::path& file, std::string_view reason) {
  const fs::path target = FreeBrokenName(file);
  std::error_code ec;
  // The database goes first: if this fails, nothing has been touched and the save stays under its
  // own name.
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
  // The -shm file is just an index that SQLite rebuilds from the WAL, so it need not be kept.
  fs::remove(WithSuffix(file, "-shm"), ec);
  LogWarning(fmt::format("Save file {} {}; moved it to {} and started an empty save store", file.string(), reason,
                         target.string()));
  return true;
}

// Enough for loads: a read-only connection is accepted as it is. After a failure each load tries
// to open again, but the log gets the message once.
bool SaveStore::EnsureOpen() {
  if (connection_) return true;
  if (Open()) return true;
  ReportOpenFailure();
  return false;
}

bool SaveStore::EnsureWritable() {
  // On POSIX systems an open file stays writable after it is deleted, so commits would appear to
  // work and their data would vanish on close.
  if (connection_ && connection_->HasMoved()) {
    LogWarning(fmt::format("Save file {} was removed while the game ran; saving to a new one", FilePath().string()));
    connection_.reset();
  }
  if (connection_ && !connection_->IsReadOnly()) return true;
  // A read-only connection is replaced by a new attempt at every batch, so saving resumes once the
  // file or folder becomes writable.
  if (!Open()) return false;
  if (!connection_->IsReadOnly()) return true;
  openError_ = connection_->ReadOnlyReason();
  return false;
}

// ---- reporting: each trouble is logged once, not on every retry ----

void SaveStore::ReportOpenFailure() {
  if (openFailureLogged_) return;
  openFailureLogged_ = true;
  LogWarning(fmt::format("Cannot open the save store {}: {}; using default values", FilePath().string(), openError_));
}

// Logs the first failed read of this store; unlike the other flags, readFailureLogged_ is not
// cleared here by a later success.
void SaveStore::ReportReadFailure(std::string_view key) {
  if (readFailureLogged_) return;
  readFailureLogged_ = true;
  LogWarning(fmt::format("Cannot read \"{}\" from {}: {}; using its default value", key, FilePath().string(),
                         connection_ ? connection_->LastError() : openError_));
}

// One message per outage: saveFailing_ stays set until a commit succeeds, and ReportSaveWorks then
// logs the recovery and clears it.
void SaveStore::ReportSaveFailure(std::string_view reason) {
  if (saveFailing_) return;
  saveFailing_ = true;
  LogWarning(fmt::format("Cannot save to {}: {}; the game goes on and tries again at the next save",
                         FilePath().string(), reason));
}

void SaveStore::ReportSaveWorks() {
  if (!saveFailing_) return;
  saveFailing_ = false;
  LogInfo(fmt::format("Saving to {} works again", FilePath().string()));
}

// ---- reading ----

template <typename T, typename Decode>
Lookup<T> SaveStore::Find(std::string_view key, std::string_view tag, Decode decode) {
  // Returned as constructed when the store cannot be opened or the key has no row, since the
  // callback below then does not run.
  Lookup<T> result;
  if (!EnsureOpen()) return result;
  const bool ok = connection_->Read(key, [&](std::string_view storedTag, sqlite3_stmt* row) {
    // Assume the worst and upgrade: a different tag and a value that its decoder refuses both end
    // as WrongType.
    result.status = LookupStatus::WrongType;
    if (storedTag != tag) return;
    if (auto value = decode(row)) result = {LookupStatus::Found, std::move(*value)};
  });
  if (!ok) ReportReadFailure(key);
  return result;
}

Lookup<std::int32_t> SaveStore::TryLoadInt(std::string_view key) { return Find<std::int32_t>(key, kIntTag, DecodeInt); }
Lookup<bool> SaveStore::TryLoadBool(std::string_view key) { return Find<bool>(key, kBoolTag, DecodeBool); }
Lookup<std::string> SaveStore::TryLoadString(std::string_view key) {
  return Find<std::string>(key, kStringTag, DecodeString);
}
Lookup<std::vector<std::int32_t>> SaveStore::TryLoadIntList(std::string_view key) {
  return Find<std::vector<std::int32_t>>(key, kIntListTag, DecodeList<std::int32_t>);
}
Lookup<std::vector<float>> SaveStore::TryLoadFloatList(std::string_view key) {
  return Find<std::vector<float>>(key, kFloatListTag, DecodeList<float>);
}

// The Load functions drop the status. Callers that must tell a missing key from a mistyped one
// need the TryLoad functions.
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

template <typename Bind>
bool SaveStore::Write(std::string_view key, std::string_view tag, Bind bind) {
  if (!inBatch_) {
    Batch batch(*this);
    // BeginBatch has set inBatch_, so this call takes the path below instead of recursing again.
    // Its result can be ignored, because a failure is remembered in batchFailed_ and makes Commit
    // return false.
    Write(key, tag, bind);
    return batch.Commit();
  }
  // The first failure spoils the whole batch. This also guards connection_, which may be null when
  // the batch could not begin.
  if (batchFailed_) return false;
  if (connection_->Upsert(key, tag, bind)) return true;
  batchFailed_ = true;
  // Copied now, since the rollback may overwrite the connection's last error.
  batchError_ = connection_->LastError();
  return false;
}

bool SaveStore::SaveInt(std::string_view key, std::int32_t value) {
  return Write(key, kIntTag, [value](sqlite3_stmt* s, int index) { sqlite3_bind_int(s, index, value); });
}
bool SaveStore::SaveBool(std::string_view key, bool value) {
  // Stored as 1 or 0, the two values DecodeBool accepts.
  return Write(key, kBoolTag, [value](sqlite3_stmt* s, int index) { sqlite3_bind_int(s, index, value ? 1 : 0); });
}
bool SaveStore::SaveString(std::string_view key, std::string_view value) {
  return Write(key, kStringTag, [value](sqlite3_stmt* s, int index) { BindText(s, index, value); });
}
bool SaveStore::SaveIntList(std::string_view key, std::span<const std::int32_t> values) {
  // Encoded outside the lambda, which refers to these bytes; Write has finished with them before
  // it returns.
  const auto bytes = EncodeList(values);
  return Write(key, kIntListTag, [&bytes](sqlite3_stmt* s, int index) { BindBlob(s, index, bytes); });
}
bool SaveStore::SaveFloatList(std::string_view key, std::span<const float> values) {
  const auto bytes = EncodeList(values);
  return Write(key, kFloatListTag, [&bytes](sqlite3_stmt* s, int index) { BindBlob(s, index, bytes); });
}

// ---- batches ----

void SaveStore::BeginBatch() {
  // Set even if the steps below fail: writes then join the failed batch and return false instead
  // of opening batches of their own.
  inBatch_ = true;
  batchFailed_ = false;
  batchError_.clear();
  if (!EnsureWritable()) {
    batchFailed_ = true;
    batchError_ = openError_;
    return;
  }
  if (connection_->Begin()) return;
  batchFailed_ = true;
  batchError_ = connection_->LastError();
}

bool SaveStore::CommitBatch() {
  inBatch_ = false;
  // A commit to a file that was deleted or renamed during the batch would be lost, so it counts as
  // a failure.
  if (!batchFailed_ && connection_->HasMoved()) {
    batchFailed_ = true;
    batchError_ = "the save file was removed while saving";
  }
  if (!batchFailed_ && !connection_->Commit()) {
    batchFailed_ = true;
    batchError_ = connection_->LastError();
  }
  if (!batchFailed_) {
    ReportSaveWorks();
    return true;
  }
  // Drop the connection: the next save reopens (and re-creates the folder if needed).
  if (connection_) connection_->RollbackIfOpen();
  connection_.reset();
  ReportSaveFailure(batchError_);
  return false;
}

// Discards the writes of a batch that was not committed. Nothing is logged and the connection
// stays open, as this is not treated as a save failure.
void SaveStore::AbandonBatch() {
  inBatch_ = false;
  if (connection_) connection_->RollbackIfOpen();
}

SaveStore::Batch::Batch(SaveStore& store) : store_(store) {
  // A batch inside another joins it: it neither begins nor ends a transaction, and the outermost
  // one decides what is stored.
  if (store_.inBatch_) {
    joined_ = true;
    return;
  }
  store_.BeginBatch();
}

SaveStore::Batch::~Batch() {
  // Leaving the scope without Commit, by an early return or an exception, rolls the writes back.
  if (!joined_ && !finished_) store_.AbandonBatch();
}

bool SaveStore::Batch::Commit() {
  // For a joined batch, true means no write has failed so far; the data is not stored until the
  // outer batch commits.
  if (joined_) return !store_.batchFailed_;
  // A second call returns the first result and does not commit twice.
  if (!finished_) {
    finished_ = true;
    committed_ = store_.CommitBatch();
  }
  return committed_;
}

// ---- the process-wide store ----

namespace {

// The folder is kept apart from the store, so closing the store does not forget where it belongs.
struct SaveService {
  std::optional<fs::path> folder;
  std::unique_ptr<SaveStore> store;
};

SaveService& Service() {
  static SaveService service;
  return service;
}

fs::path DefaultSaveFolder() {
  // An empty variable counts as unset, so the current folder is used.
  if (const char* fromEnvironment = std::getenv("MS3D_SAVE_DIR"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  return ec ? fs::path(".") : current;
}

}  // namespace

void SetSaveFolder(fs::path folder) {
  auto& service = Service();
  // Naming the folder already in use keeps the store open; another folder closes it, and an empty
  // path closes it and restores the default. References obtained from Saves() dangle once the
  // store is closed.
  if (service.store && (folder.empty() || service.store->Folder() != folder)) service.store.reset();
  if (folder.empty()) service.folder.reset();
  else service.folder = std::move(folder);
}

// Opens the store at the first call after start or after a close, so SetSaveFolder should come
// before it to avoid opening the default folder.
SaveStore& Saves() {
  auto& service = Service();
  if (!service.store) service.store = std::make_unique<SaveStore>(service.folder.value_or(DefaultSaveFolder()));
  return *service.store;
}

void CloseSaves() { Service().store.reset(); }

}  // namespace Engine
