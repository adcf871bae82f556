// The native save medium: one SQLite file, <folder>/save.db.
#include "engine/save/SaveMedium.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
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
constexpr const char* kCopy =
    "INSERT OR REPLACE INTO entries (key, type, value) SELECT ?2, type, value FROM entries WHERE key = ?1";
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

// Errors of the moment: the disk did not answer (a flaky card, a network
// home) or memory ran out. They say nothing about the file, and trying again
// may get past them.
bool IsTransient(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_IOERR || primary == SQLITE_NOMEM;
}

// An integrity report whose pages could not be read ("unable to get the
// page. error code=8458") is an I/O error, not a verdict on the file: the
// first such code, or SQLITE_OK.
int TransientCodeIn(std::string_view report) {
  constexpr std::string_view kLabel = "error code=";
  for (auto at = report.find(kLabel); at != std::string_view::npos; at = report.find(kLabel, at + 1)) {
    int code = 0;
    for (auto digit = at + kLabel.size();
         digit < report.size() && std::isdigit(static_cast<unsigned char>(report[digit])); ++digit)
      code = code * 10 + (report[digit] - '0');
    if (IsTransient(code)) return code;
  }
  return SQLITE_OK;
}

bool BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool BindBlob(sqlite3_stmt* statement, int index, const std::vector<unsigned char>& bytes) {
  // A null pointer would bind NULL, so an empty list is bound as an empty blob.
  if (bytes.empty()) return sqlite3_bind_zeroblob(statement, index, 0) == SQLITE_OK;
  return sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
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

// I/O errors that come from the device, not from the file or its permissions.
bool IsDeviceError(int error) { return error == EIO || error == ENXIO || error == ERANGE || error == EINTR; }

// What a look at `file` found: why it cannot be a save database, or that it
// could not be read at all this time. Neither when SQLite should try it.
struct Inspection {
  std::optional<std::string> broken;
  std::optional<std::string> readError;
};

Inspection InspectFile(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (!fs::exists(status)) return {};
  if (fs::is_directory(status)) return {"is a directory", {}};
  if (!fs::is_regular_file(status)) return {"is not a regular file", {}};

  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    const std::string why = fmt::format("cannot be read ({})", std::strerror(error));
    return IsDeviceError(error) || error == EMFILE || error == ENFILE ? Inspection{{}, why} : Inspection{why, {}};
  }
  struct stat fileStat {};
  const bool statted = fstat(fd, &fileStat) == 0;
  const auto size = statted ? static_cast<std::uintmax_t>(fileStat.st_size) : 0;
  unsigned char header[18] = {};
  const std::size_t wanted = std::min<std::uintmax_t>(sizeof header, size);
  ssize_t got = 0;
  do got = statted ? pread(fd, header, wanted, 0) : -1;
  while (got < 0 && errno == EINTR);
  const int readErrno = errno;
  close(fd);
  if (!statted || got < 0 || static_cast<std::size_t>(got) < wanted)
    return {{}, fmt::format("cannot be read ({})", got < 0 ? std::strerror(readErrno) : "a short read")};

  // A new database can be empty while its first pages still sit in the WAL.
  if (size == 0) {
    if (SizeOf(WithSuffix(file, "-wal")) > 0) return {};
    return {"is empty", {}};
  }
  constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  if (wanted < kMagic.size() || std::string_view(reinterpret_cast<const char*>(header), kMagic.size()) != kMagic)
    return {"is not an SQLite database", {}};
  // The file is whole pages; the page size is stored big-endian, 1 meaning 65536.
  const unsigned encodedPageSize = header[16] << 8 | header[17];
  const std::uintmax_t pageSize = encodedPageSize == 1 ? 65536 : encodedPageSize;
  if (pageSize < 512 || size < pageSize || size % pageSize != 0) return {"is cut short", {}};
  return {};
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

// The name SQLite opens a file by, and the VFS to open it with (null: the default).
struct SqlName {
  std::string path;
  const char* vfs = nullptr;
};

// SQLite's unix VFS opens no path of mxPathname bytes (512) or more once it
// has resolved every symbolic link in it. A deeper save folder is reached
// through a link in a short private folder, and this VFS, the unix one in
// all else, takes such a name as it stands; the kernel follows the link.
const char* ShortPathVfs() {
  static const char* name = [] {
    static sqlite3_vfs vfs = *sqlite3_vfs_find("unix");
    vfs.zName = "ms3d-short-path";
    vfs.pNext = nullptr;
    vfs.xFullPathname = [](sqlite3_vfs*, const char* path, int size, char* out) {
      if (path[0] != '/' || std::strlen(path) >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
      std::strcpy(out, path);
      return SQLITE_OK;
    };
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
  }();
  return name;
}

// A link to `folder` in a private folder of its own under the temporary
// folder, removed with this object.
class ShortLink {
 public:
  explicit ShortLink(const fs::path& folder) {
    std::string pattern = (fs::temp_directory_path() / "ms3d-link-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    home_ = pattern;
    if (symlink(folder.c_str(), (home_ / "s").c_str()) != 0) Remove();
  }
  ~ShortLink() { Remove(); }
  ShortLink(const ShortLink&) = delete;
  ShortLink& operator=(const ShortLink&) = delete;
  // The folder through the link; empty when it could not be made.
  fs::path Folder() const { return home_.empty() ? fs::path() : home_ / "s"; }

 private:
  void Remove() {
    if (home_.empty()) return;
    std::error_code ec;
    fs::remove(home_ / "s", ec);
    fs::remove(home_, ec);
    home_.clear();
  }
  fs::path home_;
};

// One open SQLite connection with its prepared statements.
class Connection {
 public:
  // A connection that can save; SQLite may still open the file read-only.
  static std::unique_ptr<Connection> OpenForSaving(const SqlName& file, SqlFailure& failure) {
    auto connection = Connect(file.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, file.vfs, failure);
    if (!connection || !connection->SetupForSaving(failure)) return nullptr;
    if (connection->IsReadOnly()) connection->readOnlyReason_ = "the save file is read-only";
    return connection;
  }

  // Reads the file as it stands, for when it cannot be opened for saving (a
  // read-only folder leaves no room for the WAL's index).
  static std::unique_ptr<Connection> OpenForReading(const SqlName& file, std::string_view whyNotSaving,
                                                    SqlFailure& failure) {
    const std::string uri = fmt::format("file:{}?immutable=1", PercentEncoded(file.path));
    auto connection = Connect(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, file.vfs, failure);
    if (!connection || !connection->CheckIntegrity(failure) ||
        !connection->Prepare(kSelect, connection->select_, failure))
      return nullptr;
    connection->readOnlyReason_ = whyNotSaving;
    return connection;
  }

  // Runs the lookup of `key` and hands a found row to `visit`; false when
  // the lookup or `visit` failed (LastError says why).
  template <typename Visit>
  bool Read(std::string_view key, Visit visit) {
    sqlite3_stmt* statement = select_.get();
    if (!StillInTransaction() || !Bound(statement, BindText(statement, 1, key))) return false;
    const int rc = sqlite3_step(statement);
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok) RememberError();
    if (rc == SQLITE_ROW && !visit(statement)) ok = Failed(SQLITE_NOMEM, "out of memory reading a value");
    Clear(statement);
    return ok;
  }

  template <typename Bind>
  bool Upsert(std::string_view key, std::string_view tag, Bind bind) {
    sqlite3_stmt* statement = upsert_.get();
    if (!StillInTransaction() || !Bound(statement, BindText(statement, 1, key) && BindText(statement, 2, tag) &&
                                                       bind(statement, kValueParameter)))
      return false;
    return Step(statement);
  }

  bool Copy(std::string_view from, std::string_view to) {
    sqlite3_stmt* statement = copy_.get();
    if (!StillInTransaction() || !Bound(statement, BindText(statement, 1, from) && BindText(statement, 2, to)))
      return false;
    return Step(statement);
  }

  bool IsReadOnly() const { return !readOnlyReason_.empty() || sqlite3_db_readonly(db_.get(), "main") == 1; }
  // Why saves cannot go through this connection.
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }

  bool Begin() {
    inTransaction_ = Run(begin_.get());
    return inTransaction_;
  }
  // FULL syncs the WAL at each commit. NORMAL leaves that to the checkpoints,
  // and those (a copy into save.db with two syncs, every 1000 pages) wait for
  // the next FULL commit: run inside a commit that should not wait, one would
  // stall one move in a thousand by some 15 ms.
  bool SyncEachCommit(bool full) {
    if (full == syncsEachCommit_) return true;
    SqlFailure failure;
    if (!Execute(full ? "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=1000"
                      : "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0",
                 failure))
      return Failed(failure.code, failure.message);
    syncsEachCommit_ = full;
    return true;
  }
  bool Commit() {
    if (!StillInTransaction()) return false;
    inTransaction_ = false;
    return Run(commit_.get());
  }
  void RollbackIfOpen() {
    inTransaction_ = false;
    if (!sqlite3_get_autocommit(db_.get())) Run(rollback_.get());
  }

  // True when the file was deleted or renamed under the open connection.
  bool HasMoved() {
    int moved = 0;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    return moved != 0;
  }

  const std::string& LastError() const { return lastError_; }
  int LastCode() const { return lastCode_; }

  explicit Connection(Database db) : db_(std::move(db)) {}

 private:
  static std::unique_ptr<Connection> Connect(const std::string& name, int flags, const char* vfs, SqlFailure& failure) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, vfs);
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
    return Prepare(kSelect, select_, failure) && Prepare(kUpsert, upsert_, failure) && Prepare(kCopy, copy_, failure) &&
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
    if (!verdict) {
      failure = {SQLITE_NOMEM, "out of memory checking the file"};
      return false;
    }
    // Pages that could not be read are no verdict on the file.
    const int transient = TransientCodeIn(verdict);
    failure = {
        transient != SQLITE_OK ? transient : SQLITE_CORRUPT,
        fmt::format("{}: {}", transient != SQLITE_OK ? "cannot read it" : "integrity check failed", OneLine(verdict))};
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

  // Steps a statement that changes the table, then clears it for the next use.
  bool Step(sqlite3_stmt* statement) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok) RememberError();
    Clear(statement);
    return ok;
  }

  bool Bound(sqlite3_stmt* statement, bool bound) {
    if (bound) return true;
    RememberError();
    Clear(statement);
    return false;
  }

  static void Clear(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }

  // SQLite rolls a transaction back by itself on some errors (out of memory,
  // a full disk); what came after would then be committed alone, outside
  // the write lock, so nothing more may run in it.
  bool StillInTransaction() {
    if (!inTransaction_ || !sqlite3_get_autocommit(db_.get())) return true;
    inTransaction_ = false;
    return Failed(SQLITE_ABORT, "SQLite rolled the save back by itself");
  }

  bool Failed(int code, std::string why) {
    lastCode_ = code;
    lastError_ = std::move(why);
    return false;
  }

  void RememberError() {
    lastCode_ = sqlite3_extended_errcode(db_.get());
    lastError_ = sqlite3_errmsg(db_.get());
  }

  // Declared first so the statements are finalized before the database closes.
  Database db_;
  Statement select_, upsert_, copy_, begin_, commit_, rollback_;
  std::string lastError_;
  int lastCode_ = SQLITE_OK;
  std::string readOnlyReason_;
  bool inTransaction_ = false;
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
  bool Copy(std::string_view from, std::string_view to) override;
  bool Commit() override;
  void Rollback() override;
  std::string LastError() const override { return error_; }
  std::string Where() const override { return FilePath().string(); }

 private:
  fs::path FilePath() const { return folder_ / kFileName; }
  SqlName SqlNameOf(const fs::path& file);
  bool Open();
  bool OpenOnce(bool lastAttempt);
  bool EnsureOpen();
  bool EnsureWritable();
  bool MoveAside(const fs::path& file, std::string_view reason);
  bool Fail(std::string error);
  void ReportOpenFailure();
  void ReportHiddenWal(std::string_view cause);
  void ReportReadFailure(std::string_view key);

  fs::path folder_;
  std::unique_ptr<ShortLink> shortLink_;  // declared first: it outlives the connection
  std::unique_ptr<Connection> connection_;
  std::string openError_;
  int openCode_ = SQLITE_OK;
  std::string error_;
  // The last open met only errors of the moment (I/O, memory): reads fail
  // until a save tries again, and nothing is moved aside for it.
  bool unavailable_ = false;
  bool openFailureLogged_ = false;
  bool readFailureLogged_ = false;
  bool hiddenWalLogged_ = false;
  bool saveFailed_ = false;
  Durability durability_ = Durability::PowerLoss;
};

// ---- opening ----

// A flaky card or a network home may fail one read and serve the next.
constexpr int kOpenAttempts = 3;

// A disk gets a moment to come back; memory is tried again at once.
void WaitBeforeRetry(int code, int attempt) {
  if ((code & 0xff) == SQLITE_IOERR) std::this_thread::sleep_for(std::chrono::milliseconds(20) * attempt);
}

bool SqliteSaveFile::Open() {
  for (int attempt = 1;; ++attempt) {
    unavailable_ = false;
    if (OpenOnce(attempt == kOpenAttempts)) return true;
    if (!unavailable_ || attempt == kOpenAttempts) return false;
    WaitBeforeRetry(openCode_, attempt);
  }
}

// Sets unavailable_ when what failed was an error of the moment.
bool SqliteSaveFile::OpenOnce(bool lastAttempt) {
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
  const Inspection inspection = InspectFile(file);
  if (inspection.readError) {
    unavailable_ = true;
    openCode_ = SQLITE_IOERR;
    openError_ = fmt::format("{} {}", file.string(), *inspection.readError);
    return false;
  }
  if (inspection.broken && !MoveAside(file, *inspection.broken)) return false;
  if (const auto repaired = RepairCompanionsLeftReadOnly(file))
    LogInfo(fmt::format("Save file {} was opened read-only at an earlier start; made {} writable again", file.string(),
                        *repaired));
  const bool existed = Exists(file);

  SqlFailure failure;
  const SqlName name = SqlNameOf(file);
  connection_ = Connection::OpenForSaving(name, failure);
  if (!connection_ && IsBrokenFile(failure.code)) {
    if (!MoveAside(file, fmt::format("is not a readable save database ({})", failure.message))) return false;
    connection_ = Connection::OpenForSaving(name, failure);
  }
  // A file this attempt created and could not fill (a full disk) holds
  // nothing; left behind, the next attempt would take it for a broken save.
  const auto failed = [&] {
    if (!existed && SizeOf(file) == 0 && SizeOf(WithSuffix(file, "-wal")) == 0) fs::remove(file, ec);
    unavailable_ = existed && IsTransient(failure.code);
    openCode_ = failure.code;
    openError_ = failure.message;
    return false;
  };
  if (!connection_ && IsTransient(failure.code) && !lastAttempt) return failed();
  // Keep what is stored readable, so a later save cannot replace it with defaults.
  if (!connection_ && existed) {
    SqlFailure readFailure;
    connection_ = Connection::OpenForReading(name, fmt::format("it cannot be opened for writing ({})", failure.message),
                                             readFailure);
    if (connection_)
      ReportHiddenWal(access(folder_.c_str(), W_OK) != 0 ? "while the folder is read-only"
                                                         : fmt::format("now ({})", failure.message));
  }
  if (!connection_) return failed();
  openFailureLogged_ = false;
  return true;
}

SqlName SqliteSaveFile::SqlNameOf(const fs::path& file) {
  // SQLite adds up to 8 bytes ("-journal") to the name it resolved.
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(file, ec);
  const std::size_t length = (ec ? file : resolved).string().size();
  if (!vfs || length + 8 < static_cast<std::size_t>(vfs->mxPathname)) return {file.string()};
  if (!shortLink_) shortLink_ = std::make_unique<ShortLink>(folder_);
  const char* shortVfs = ShortPathVfs();
  if (shortLink_->Folder().empty() || !shortVfs) return {file.string()};
  return {(shortLink_->Folder() / file.filename()).string(), shortVfs};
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
  if (unavailable_) return false;  // a save tries again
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
  if (unavailable_)
    LogWarning(
        fmt::format("Cannot read the save store {}: {} (tried {} times); it is left as it is, the game plays on "
                    "without it and each save tries again",
                    FilePath().string(), openError_, kOpenAttempts));
  else
    LogWarning(fmt::format("Cannot open the save store {}: {}; using default values", FilePath().string(), openError_));
}

// Reading without the WAL's index shows the file as of its last checkpoint;
// saves merge into what is stored once they work, so these commits stay.
void SqliteSaveFile::ReportHiddenWal(std::string_view cause) {
  const fs::path wal = WithSuffix(FilePath(), "-wal");
  if (hiddenWalLogged_ || SizeOf(wal) == 0) return;
  hiddenWalLogged_ = true;
  LogWarning(
      fmt::format("Save file {} has newer saves in {} that cannot be read {}; "
                  "showing the older ones, and saving nothing until the file can be written",
                  FilePath().string(), wal.string(), cause));
}

void SqliteSaveFile::ReportReadFailure(std::string_view key) {
  if (readFailureLogged_) return;
  readFailureLogged_ = true;
  LogWarning(fmt::format("Cannot read \"{}\" from {}: {}", key, FilePath().string(), error_));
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
bool BindValue(sqlite3_stmt* statement, int index, const SaveValue& value) {
  return std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) return BindText(statement, index, v);
        else if constexpr (std::is_same_v<T, bool>) return sqlite3_bind_int(statement, index, v ? 1 : 0) == SQLITE_OK;
        else if constexpr (std::is_same_v<T, std::int32_t>) return sqlite3_bind_int(statement, index, v) == SQLITE_OK;
        else return BindBlob(statement, index, EncodeList(v));
      },
      value);
}

// A column SQLite could not hand over for want of memory reads as NULL; only
// the connection's error code tells it from a stored NULL.
bool FetchFailed(sqlite3_stmt* row) { return (sqlite3_errcode(sqlite3_db_handle(row)) & 0xff) == SQLITE_NOMEM; }

}  // namespace

Lookup<SaveValue> SqliteSaveFile::Read(std::string_view key) {
  Lookup<SaveValue> result;
  if (!EnsureOpen()) {
    // No file, nothing stored; a file that cannot be opened holds what it holds.
    if (Exists(FilePath())) {
      error_ = openError_;
      result.status = LookupStatus::Unreadable;
    }
    return result;
  }
  const auto visit = [&](sqlite3_stmt* row) {
    const auto* tag = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    std::optional<SaveValue> value = tag ? Decode(tag, row) : std::nullopt;
    if (FetchFailed(row)) return false;
    result =
        value ? Lookup<SaveValue>{LookupStatus::Found, std::move(*value)} : Lookup<SaveValue>{LookupStatus::WrongType};
    return true;
  };
  // A read that met an error of the moment is tried again, as an open is.
  for (int attempt = 1;; ++attempt) {
    result = {};
    if (connection_->Read(key, visit)) return result;
    if (!IsTransient(connection_->LastCode()) || attempt == kOpenAttempts) break;
    WaitBeforeRetry(connection_->LastCode(), attempt);
  }
  error_ = connection_->LastError();
  ReportReadFailure(key);
  return {LookupStatus::Unreadable};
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
  return connection_->Upsert(key, TypeNameOf(value), [&](sqlite3_stmt* s, int index) {
    return BindValue(s, index, value);
  }) || Fail(connection_->LastError());
}

bool SqliteSaveFile::Copy(std::string_view from, std::string_view to) {
  return connection_->Copy(from, to) || Fail(connection_->LastError());
}

bool SqliteSaveFile::Commit() {
  if (connection_->HasMoved()) Fail("the save file was removed while saving");
  else if (!connection_->Commit()) Fail(connection_->LastError());
  if (!saveFailed_) return true;
  Rollback();
  return false;
}

void SqliteSaveFile::Rollback() {
  if (!connection_) return;
  connection_->RollbackIfOpen();
  // A save that failed drops the connection, so the next one reopens the
  // file (and re-creates the folder if needed), except after an error of the
  // moment: a commit whose sync failed may have left its frames in the WAL,
  // and a new connection would rebuild the WAL's index and bring that save
  // back after all, so the retry would count its plays twice. Kept, the
  // connection writes its next save over those frames.
  const bool failed = saveFailed_ || !error_.empty();
  if (failed && !IsTransient(connection_->LastCode())) connection_.reset();
}

std::unique_ptr<SaveMedium> OpenSaveMedium(const fs::path& folder) { return std::make_unique<SqliteSaveFile>(folder); }

}  // namespace Engine
