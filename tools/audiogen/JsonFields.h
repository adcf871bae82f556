#pragma once
// Reads one JSON object field by field, with range checks and a readable
// location in every message, and rejects keys nobody asked for (typos).
#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>
#include <string>

namespace audiogen {

class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonFields {
 public:
  JsonFields(const nlohmann::json& object, std::string context);

  double Number(const std::string& key, double fallback, double min, double max);
  double RequiredNumber(const std::string& key, double min, double max);
  int Integer(const std::string& key, int fallback, int min, int max);
  bool Has(const std::string& key) const;
  bool Bool(const std::string& key, bool fallback);
  std::string String(const std::string& key, const std::string& fallback);
  std::string RequiredString(const std::string& key);
  // The raw value, or nullptr when absent; marks the key as read.
  const nlohmann::json* Child(const std::string& key);
  const nlohmann::json& RequiredChild(const std::string& key);

  // Throws for every key that was never read ("comment" is always allowed).
  void RejectUnknown() const;

  const std::string& Context() const { return context; }
  [[noreturn]] void Fail(const std::string& message) const;

 private:
  double CheckedNumber(const std::string& key, const nlohmann::json& value, double min, double max) const;

  const nlohmann::json& object;
  std::string context;
  std::set<std::string> readKeys;
};

}  // namespace audiogen
