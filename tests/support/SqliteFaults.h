#pragma once
// Faults injected under SQLite, the way SQLite tests itself: the Nth memory
// allocation fails (a failing allocator installed with
// SQLITE_CONFIG_MALLOC), or the Nth call of the disk fails with the error a
// real one gives (a VFS wrapped around the default one). Armed for one
// operation, a fault fires at call N only, or at N and every call after it.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

namespace SqliteFaults {

enum class Repeat { Once, FromThenOn };

// Counts calls while armed and says which one fails.
class Countdown {
 public:
  void Arm(long n, Repeat repeat) {
    target_ = n;
    repeat_ = repeat;
    calls_ = 0;
    fired_ = false;
    armed_ = true;
  }
  void Disarm() { armed_ = false; }
  // True when this call (`what`, for messages) is to fail.
  bool Fails(const char* what) {
    if (!armed_) return false;
    ++calls_;
    const bool fail = calls_ == target_ || (repeat_ == Repeat::FromThenOn && calls_ > target_);
    if (fail && !fired_) firstFailed_ = what;
    fired_ = fired_ || fail;
    return fail;
  }
  // The call that failed first, such as "xSync".
  const char* FirstFailed() const { return firstFailed_; }
  bool Fired() const { return fired_; }
  long Calls() const { return calls_; }

 private:
  long target_ = 0;
  long calls_ = 0;
  Repeat repeat_ = Repeat::Once;
  bool armed_ = false;
  bool fired_ = false;
  const char* firstFailed_ = "";
};

// SQLite's allocator, failing when told. Install while no connection is open.
class FailingAllocator {
 public:
  static Countdown& Faults() {
    static Countdown countdown;
    return countdown;
  }

  FailingAllocator() {
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &Original());
    sqlite3_mem_methods failing = Original();
    failing.xMalloc = [](int size) { return Faults().Fails("malloc") ? nullptr : Original().xMalloc(size); };
    failing.xRealloc = [](void* old, int size) {
      return Faults().Fails("realloc") ? nullptr : Original().xRealloc(old, size);
    };
    sqlite3_config(SQLITE_CONFIG_MALLOC, &failing);
    sqlite3_initialize();
  }
  ~FailingAllocator() {
    Faults().Disarm();
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_MALLOC, &Original());
    sqlite3_initialize();
  }
  FailingAllocator(const FailingAllocator&) = delete;
  FailingAllocator& operator=(const FailingAllocator&) = delete;

 private:
  static sqlite3_mem_methods& Original() {
    static sqlite3_mem_methods original{};
    return original;
  }
};

// The default VFS wrapped so that any call that can fail does when told:
// reads fail as EIO does (SQLITE_IOERR_CORRUPTFS), writes, syncs, locks,
// opens and the rest with their own I/O errors. `readsOnly` fails only reads.
class FaultyDisk {
 public:
  static Countdown& Faults() {
    static Countdown countdown;
    return countdown;
  }
  static bool& ReadsOnly() {
    static bool readsOnly = false;
    return readsOnly;
  }

  explicit FaultyDisk(bool readsOnly = false) {
    ReadsOnly() = readsOnly;
    Real() = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& vfs = Vfs();
    vfs = *Real();
    vfs.zName = "ms3d-faulty-disk";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + Real()->szOsFile;
    vfs.pNext = nullptr;
    vfs.xOpen = Open;
    vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
      return Fail("xDelete") ? SQLITE_IOERR_DELETE : Real()->xDelete(Real(), name, syncDir);
    };
    vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return Fail("xAccess") ? SQLITE_IOERR_ACCESS : Real()->xAccess(Real(), name, flags, out);
    };
    vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
      return Real()->xFullPathname(Real(), name, size, out);
    };
    sqlite3_vfs_register(&vfs, 1);
  }
  ~FaultyDisk() {
    Faults().Disarm();
    sqlite3_vfs_unregister(&Vfs());
    sqlite3_vfs_register(Real(), 1);
  }
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };

  static sqlite3_vfs*& Real() {
    static sqlite3_vfs* real = nullptr;
    return real;
  }
  static sqlite3_vfs& Vfs() {
    static sqlite3_vfs vfs{};
    return vfs;
  }
  static sqlite3_io_methods& Methods() {
    static sqlite3_io_methods methods{};
    return methods;
  }
  static bool Fail(const char* what) { return !ReadsOnly() && Faults().Fails(what); }
  static sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
  static const sqlite3_io_methods& RealMethods(sqlite3_file* file) { return *RealOf(file)->pMethods; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapped = reinterpret_cast<File*>(file);
    wrapped->base.pMethods = nullptr;
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    if (Fail("xOpen")) return SQLITE_CANTOPEN;
    const int rc = Real()->xOpen(Real(), name, wrapped->real, flags, outFlags);
    if (wrapped->real->pMethods == nullptr) return rc;
    InitMethods(*wrapped->real->pMethods);
    wrapped->base.pMethods = &Methods();
    return rc;
  }

  static void InitMethods(const sqlite3_io_methods& real) {
    sqlite3_io_methods& m = Methods();
    m = real;
    m.xClose = [](sqlite3_file* f) { return RealMethods(f).xClose(RealOf(f)); };
    m.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
      if (Faults().Fails("xRead")) return SQLITE_IOERR_CORRUPTFS;
      return RealMethods(f).xRead(RealOf(f), buffer, amount, offset);
    };
    m.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
      return Fail("xWrite") ? SQLITE_IOERR_WRITE : RealMethods(f).xWrite(RealOf(f), buffer, amount, offset);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return Fail("xTruncate") ? SQLITE_IOERR_TRUNCATE : RealMethods(f).xTruncate(RealOf(f), size);
    };
    m.xSync = [](sqlite3_file* f, int flags) {
      return Fail("xSync") ? SQLITE_IOERR_FSYNC : RealMethods(f).xSync(RealOf(f), flags);
    };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return Fail("xFileSize") ? SQLITE_IOERR_FSTAT : RealMethods(f).xFileSize(RealOf(f), size);
    };
    m.xLock = [](sqlite3_file* f, int level) {
      return Fail("xLock") ? SQLITE_IOERR_LOCK : RealMethods(f).xLock(RealOf(f), level);
    };
    m.xUnlock = [](sqlite3_file* f, int level) { return RealMethods(f).xUnlock(RealOf(f), level); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return RealMethods(f).xCheckReservedLock(RealOf(f), out); };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return RealMethods(f).xFileControl(RealOf(f), op, arg); };
    m.xSectorSize = [](sqlite3_file* f) { return RealMethods(f).xSectorSize(RealOf(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) { return RealMethods(f).xDeviceCharacteristics(RealOf(f)); };
    m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return Fail("xShmMap") ? SQLITE_IOERR_SHMMAP : RealMethods(f).xShmMap(RealOf(f), region, size, extend, out);
    };
    // Releasing a lock cannot fail on a real disk either.
    m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
      if ((flags & SQLITE_SHM_LOCK) && Fail("xShmLock")) return SQLITE_IOERR_SHMLOCK;
      return RealMethods(f).xShmLock(RealOf(f), offset, n, flags);
    };
    m.xShmBarrier = [](sqlite3_file* f) { RealMethods(f).xShmBarrier(RealOf(f)); };
    m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return RealMethods(f).xShmUnmap(RealOf(f), deleteFlag); };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
      return RealMethods(f).xFetch(RealOf(f), offset, amount, out);
    };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
      return RealMethods(f).xUnfetch(RealOf(f), offset, page);
    };
  }
};

// Every row of the save file as "key|type|hex(value)", read past any fault
// (the default "unix" VFS, the allocator disarmed by the caller).
inline std::vector<std::string> StoredRows(const std::string& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, "unix") == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key || '|' || type || '|' || hex(value) FROM entries ORDER BY key", -1,
                           &statement, nullptr) == SQLITE_OK)
      while (sqlite3_step(statement) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db);
  if (rows.empty()) rows.emplace_back("(no rows)");
  return rows;
}

}  // namespace SqliteFaults
