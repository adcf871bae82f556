/*
 * Wraps one JSON object and remembers which keys were asked for, so that RejectUnknown can report
 * the rest. The typed readers go through Child, which does the remembering, and numbers pass
 * through CheckedNumber for their range. Errors leave through Fail, which puts the context in
 * front. The object is held by reference and must outlive the reader.
 */
#include "JsonFields.h"

#include <cmath>
#include <sstream>

namespace audiogen {

JsonFields::JsonFields(const nlohmann::json& object, std::string context)
    : object(object), context(std::move(context)) {
  // Runs after context is initialised, which Fail needs for its message.
  if (!object.is_object()) Fail("must be a JSON object");
}

void JsonFields::Fail(const std::string& message) const { throw DescriptionError(context + ": " + message); }

// Does not mark the key as read, so a caller can test for a key and still have RejectUnknown
// report it.
bool JsonFields::Has(const std::string& key) const { return object.contains(key); }

// A key counts as read even when it is absent. A JSON null is present, so it yields a pointer to
// the null value, and the typed readers then fail on it instead of using their fallback.
const nlohmann::json* JsonFields::Child(const std::string& key) {
  readKeys.insert(key);
  auto found = object.find(key);
  if (found == object.end()) return nullptr;
  return &*found;
}

const nlohmann::json& JsonFields::RequiredChild(const std::string& key) {
  const nlohmann::json* value = Child(key);
  if (value == nullptr) Fail("'" + key + "' is missing");
  return *value;
}

double JsonFields::CheckedNumber(const std::string& key, const nlohmann::json& value, double min, double max) const {
  if (!value.is_number()) Fail("'" + key + "' must be a number");
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < min || number > max) {
    std::ostringstream message;
    message << "'" << key << "' must be between " << min << " and " << max << ", got " << number;
    Fail(message.str());
  }
  return number;
}

// The fallback is returned unchecked, so a caller may pass one outside min to max to detect a
// missing key.
double JsonFields::Number(const std::string& key, double fallback, double min, double max) {
  const nlohmann::json* value = Child(key);
  if (value == nullptr) return fallback;
  return CheckedNumber(key, *value, min, max);
}

double JsonFields::RequiredNumber(const std::string& key, double min, double max) {
  return CheckedNumber(key, RequiredChild(key), min, max);
}

int JsonFields::Integer(const std::string& key, int fallback, int min, int max) {
  const nlohmann::json* value = Child(key);
  if (value == nullptr) return fallback;
  // A number written as 4.0 is stored as floating point and is refused here.
  if (!value->is_number_integer()) Fail("'" + key + "' must be a whole number");
  // The range is checked as a double before the cast, so a huge value fails instead of overflowing
  // int.
  return static_cast<int>(CheckedNumber(key, *value, min, max));
}

bool JsonFields::Bool(const std::string& key, bool fallback) {
  const nlohmann::json* value = Child(key);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) Fail("'" + key + "' must be true or false");
  return value->get<bool>();
}

std::string JsonFields::String(const std::string& key, const std::string& fallback) {
  const nlohmann::json* value = Child(key);
  if (value == nullptr) return fallback;
  if (!value->is_string()) Fail("'" + key + "' must be a string");
  return value->get<std::string>();
}

std::string JsonFields::RequiredString(const std::string& key) {
  const nlohmann::json& value = RequiredChild(key);
  if (!value.is_string()) Fail("'" + key + "' must be a string");
  return value.get<std::string>();
}

// Call this after the last read. It looks only at this object's own keys, so a nested object needs
// its own JsonFields and its own call.
void JsonFields::RejectUnknown() const {
  for (const auto& [key, value] : object.items()) {
    if (key == "comment" || readKeys.count(key) != 0) continue;
    Fail("unknown key '" + key + "'");
  }
}

}  // namespace audiogen
