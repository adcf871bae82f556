#pragma once
// A string-to-string storage such as the browser's localStorage, and an
// in-memory one with an optional size limit (tests, or no storage at all).
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace Engine {

// What reading one key found. Refused: the storage would not answer (the
// browser holds it back), which says nothing about what it holds.
struct StorageRead {
  enum class Status { Absent, Found, Refused };
  Status status = Status::Absent;
  std::string text;

  bool IsFound() const { return status == Status::Found; }
};

class KeyValueStorage {
 public:
  virtual ~KeyValueStorage() = default;
  virtual StorageRead Get(std::string_view key) = 0;
  // False when the value was not stored (the storage is full or unavailable);
  // the key then keeps its earlier value.
  virtual bool Set(std::string_view key, std::string_view value) = 0;
  virtual void Remove(std::string_view key) = 0;
  // Names the storage in log lines.
  virtual std::string Name() const = 0;
};

class MemoryStorage final : public KeyValueStorage {
 public:
  // `capacity`: the most bytes of keys and values it holds, as a browser's quota.
  explicit MemoryStorage(std::size_t capacity = std::numeric_limits<std::size_t>::max()) : capacity_(capacity) {}

  StorageRead Get(std::string_view key) override {
    if (refuseReads_) return {StorageRead::Status::Refused, {}};
    const auto it = values_.find(key);
    if (it == values_.end()) return {};
    return {StorageRead::Status::Found, it->second};
  }

  bool Set(std::string_view key, std::string_view value) override {
    const auto it = values_.find(key);
    const std::size_t freed = it == values_.end() ? 0 : key.size() + it->second.size();
    if (used_ - freed + key.size() + value.size() > capacity_) return false;
    used_ = used_ - freed + key.size() + value.size();
    values_.insert_or_assign(std::string(key), std::string(value));
    return true;
  }

  void Remove(std::string_view key) override {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    used_ -= key.size() + it->second.size();
    values_.erase(it);
  }

  std::string Name() const override { return "memory storage"; }

  const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }
  // As a browser that holds its storage back: every read is refused.
  void RefuseReads(bool refuse) { refuseReads_ = refuse; }

 private:
  bool refuseReads_ = false;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace Engine
