#pragma once
// Where a SaveStore keeps its values: an SQLite file on native builds, one
// record in the browser's storage on the web. The store does the typing and
// the batching; a medium only reads, stages and commits values.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/save/SaveValue.h"

namespace Engine {

class SaveMedium {
 public:
  virtual ~SaveMedium() = default;

  // Absent, Found, WrongType when the stored value cannot be decoded as any
  // value the store writes, or Unreadable when the read failed (LastError says why). Reads see what is stored now, by
  // this process or another, and inside a save the values staged since Begin.
  virtual Lookup<SaveValue> Read(std::string_view key) = 0;

  // A save: Begin, any number of Put, then Commit (all or nothing) or Rollback.
  // Nothing another copy of the game saves lands between Begin and Commit (in
  // the browser: as far as one task without waits keeps other tabs out), so
  // a save may read, merge and write.
  virtual bool Begin() = 0;
  // How far the saves begun from now on must survive; a medium without the
  // choice keeps every save as well as it can.
  virtual void SetDurability(Durability) {}
  virtual bool Put(std::string_view key, const SaveValue& value) = 0;
  // Inside a save: stores the value under `from` as it is, decodable or not,
  // under `to` as well.
  virtual bool Copy(std::string_view from, std::string_view to) = 0;
  virtual bool Commit() = 0;
  virtual void Rollback() = 0;

  // Why the last Read, Begin, Put, Copy or Commit failed.
  virtual std::string LastError() const = 0;
  // Names the place in log lines: a file path, a storage key.
  virtual std::string Where() const = 0;
};

// "<name>.broken-YYYYMMDD-HHMMSS", with -2, -3... while `isTaken` says so: a
// broken save is kept under a name nothing else uses, never overwritten.
std::string FreeBrokenName(std::string_view name, const std::function<bool(const std::string&)>& isTaken);

// The platform's medium for saves kept in `folder`; the build picks it
// (MS3D_SAVE_STORE in src/CMakeLists.txt).
std::unique_ptr<SaveMedium> OpenSaveMedium(const std::filesystem::path& folder);

}  // namespace Engine
