/*
 * Reads the fields of one JSON object into typed variables. The constructor lists the object's
 * members; each typed reader then takes its key from that list, marks it as read and writes the
 * target only once the value has passed its checks. An absent key is no error and leaves the
 * target as it was, while a bad value records an error and lets reading go on. References to other
 * objects are only queued with a function that binds them later. After reading, UnreadKeys names
 * the members nobody asked for.
 */
#include "engine/FieldReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace Engine {
namespace {
const char* TypeName(const nlohmann::json& j) { return j.type_name(); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Built in a local colour and copied out at the end, so a bad digit leaves out untouched.
// "#ff8000" gives 1, 0.502 and 0, with alpha staying at 1.
bool ParseHexColor(const std::string& s, glm::vec4& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  auto hex = [&](size_t i, float& v) {
    const int high = HexDigit(s[i]);
    const int low = HexDigit(s[i + 1]);
    if (high >= 0 && low >= 0) {
      v = static_cast<float>(high * 16 + low) / 255.0f;
      return true;
    }
    // Anything else goes the long way, which also takes what strtol takes (a sign, a space).
    char* end = nullptr;
    const std::string part = s.substr(i, 2);
    long n = std::strtol(part.c_str(), &end, 16);
    if (!end || *end != '\0') return false;
    v = static_cast<float>(n) / 255.0f;
    return true;
  };
  glm::vec4 c{1.0f};
  if (!hex(1, c.r) || !hex(3, c.g) || !hex(5, c.b)) return false;
  if (s.size() == 9 && !hex(7, c.a)) return false;
  out = c;
  return true;
}
}  // namespace

// Passes on an empty function, so Path() finds no source to call and returns the text set here.
FieldReader::FieldReader(const nlohmann::json& fields, std::string path, GameObject& object)
    : FieldReader(fields, std::function<std::string()>(), object) {
  path_ = std::move(path);
}

FieldReader::FieldReader(const nlohmann::json& fields, std::function<std::string()> path, GameObject& object)
    : fields_(fields), pathSource_(std::move(path)), object_(object) {
  // Anything but an object leaves the list empty, so every key then reads as absent.
  if (!fields_.is_object()) return;
  const auto& members = fields_.get_ref<const nlohmann::json::object_t&>();
  // Sized before the loop, as FieldAt needs a slot for each member; up to kInlineFields members
  // need no resize. The list points at values inside fields_, so that JSON must not change while
  // the reader is in use.
  if (members.size() > kInlineFields) moreFields_.resize(members.size() - kInlineFields);
  for (const auto& [name, value] : members) FieldAt(fieldCount_++) = {name, &value, false};
}

const std::string& FieldReader::Path() const {
  // The path text is built on first need and then kept; dropping the source makes sure it runs
  // only once.
  if (pathSource_) {
    path_ = pathSource_();
    pathSource_ = nullptr;
  }
  return path_;
}

const nlohmann::json* FieldReader::Take(const char* key) {
  const std::string_view wanted(key);
  for (size_t i = 0; i < fieldCount_; ++i) {
    Field& field = FieldAt(i);
    // Lengths and first letters tell most keys apart without a memcmp call.
    if (field.name.size() != wanted.size()) continue;
    if (!wanted.empty() && field.name[0] != wanted[0]) continue;
    if (field.name != wanted) continue;
    // Marked before the caller checks the type, so a bad value is reported by Fail and not also as
    // an unread key.
    field.read = true;
    return field.value;
  }
  return nullptr;
}

const nlohmann::json* FieldReader::Raw(const char* key) { return Take(key); }

void FieldReader::Fail(const std::string& key, const std::string& message) {
  // The first error wins; later ones are dropped.
  if (!error_.empty()) return;
  error_ = fmt::format("{}.{}: {}", Path(), key, message);
}

void FieldReader::Int(const char* key, int& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_number_integer()) return Fail(key, fmt::format("expected an integer, found {}", TypeName(*j)));
  // Read as 64 bits first, so 3000000000 is refused instead of being cut down to 32 bits.
  const auto v = j->get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) return Fail(key, "integer out of range");
  out = static_cast<int>(v);
}

void FieldReader::Float(const char* key, float& out) {
  const auto* j = Take(key);
  if (!j) return;
  // Integers pass too: 1 and 1.0 give the same result.
  if (!j->is_number()) return Fail(key, fmt::format("expected a number, found {}", TypeName(*j)));
  const double v = j->get<double>();
  if (!std::isfinite(v)) return Fail(key, "number is not finite");
  out = static_cast<float>(v);
}

void FieldReader::Bool(const char* key, bool& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_boolean()) return Fail(key, fmt::format("expected true or false, found {}", TypeName(*j)));
  out = j->get<bool>();
}

void FieldReader::String(const char* key, std::string& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_string()) return Fail(key, fmt::format("expected a string, found {}", TypeName(*j)));
  out = j->get_ref<const std::string&>();
}

// Writes to out as it goes, even if a later element fails, so callers pass a temporary and copy it
// on success. It needs room for maxCount floats; callers pass &v.x, relying on glm keeping the
// components side by side.
static bool ReadNumbers(const nlohmann::json& j, size_t minCount, size_t maxCount, float* out) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    const double v = j[i].get<double>();
    if (!std::isfinite(v)) return false;
    out[i] = static_cast<float>(v);
  }
  return true;
}

void FieldReader::Vec2(const char* key, glm::vec2& out) {
  const auto* j = Take(key);
  if (!j) return;
  glm::vec2 v{0.0f};
  if (!ReadNumbers(*j, 2, 2, &v.x)) return Fail(key, "expected [x, y]");
  out = v;
}

void FieldReader::Vec3(const char* key, glm::vec3& out) {
  const auto* j = Take(key);
  if (!j) return;
  glm::vec3 v{0.0f};
  if (!ReadNumbers(*j, 3, 3, &v.x)) return Fail(key, "expected [x, y, z]");
  out = v;
}

void FieldReader::Color(const char* key, glm::vec4& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (j->is_string()) {
    if (!ParseHexColor(j->get_ref<const std::string&>(), out))
      Fail(key, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    return;
  }
  // Alpha starts at 1, so three numbers give an opaque colour. List values are taken as they are,
  // without the division by 255 that hex digits get.
  glm::vec4 v{1.0f};
  if (!ReadNumbers(*j, 3, 4, &v.x)) return Fail(key, "expected a colour [r, g, b] or [r, g, b, a]");
  out = v;
}

void FieldReader::IntList(const char* key, std::vector<int>& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_array()) return Fail(key, "expected a list of integers");
  // Filled apart from out, so one bad element leaves the old list whole; on success the list is
  // replaced, not added to. The other list readers work the same way.
  std::vector<int> v;
  for (auto& e : *j) {
    if (!e.is_number_integer()) return Fail(key, "expected a list of integers");
    v.push_back(e.get<int>());
  }
  out = std::move(v);
}

void FieldReader::FloatList(const char* key, std::vector<float>& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_array()) return Fail(key, "expected a list of numbers");
  std::vector<float> v;
  for (auto& e : *j) {
    if (!e.is_number()) return Fail(key, "expected a list of numbers");
    v.push_back(e.get<float>());
  }
  out = std::move(v);
}

void FieldReader::StringList(const char* key, std::vector<std::string>& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_array()) return Fail(key, "expected a list of strings");
  std::vector<std::string> v;
  for (auto& e : *j) {
    if (!e.is_string()) return Fail(key, "expected a list of strings");
    v.push_back(e.get<std::string>());
  }
  out = std::move(v);
}

// Yields the position in names, so their order must match the values the caller gives them: with
// Left, Center, Right, "Center" gives 1. A number in the JSON is refused.
void FieldReader::Enum(const char* key, int& out, const std::vector<std::string>& names) {
  const auto* j = Take(key);
  if (!j) return;
  if (j->is_string()) {
    auto it = std::find(names.begin(), names.end(), j->get_ref<const std::string&>());
    if (it != names.end()) {
      out = static_cast<int>(it - names.begin());
      return;
    }
  }
  Fail(key, fmt::format("expected one of: {}", fmt::join(names, ", ")));
}

// False means either an absent key or a wrong type, but only the wrong type records an error.
bool FieldReader::TakePath(const char* key, std::string& path) {
  const auto* j = Take(key);
  if (!j) return false;
  if (!j->is_string()) {
    Fail(key, "expected an object path string");
    return false;
  }
  path = j->get<std::string>();
  return true;
}

// Nothing is looked up here. The entry keeps the field's full name for messages, the object path,
// and bind, which returns false if it cannot use the object it is given.
void FieldReader::Defer(const char* key, const std::string& objectPath, std::function<bool(GameObject*)> bind) {
  deferred_.push_back({fmt::format("{}.{}", Path(), key), objectPath, std::move(bind)});
}

void FieldReader::Object(const char* key, Handle<GameObject>& out) {
  std::string path;
  if (!TakePath(key, path)) return;
  // The lambda holds a reference to out, so the handle must still be at the same address when the
  // queue is run.
  Defer(key, path, [&out](GameObject* go) {
    out = Handle<GameObject>(go);
    return go != nullptr;
  });
}

void FieldReader::RequireChild(const std::string& childPath) { requiredChildren_.push_back(childPath); }

std::vector<std::string> FieldReader::UnreadKeys() const {
  std::vector<std::string> unread;
  for (size_t i = 0; i < fieldCount_; ++i) {
    const Field& field = FieldAt(i);
    // A member called "type" is passed over, so it never counts as unread.
    if (!field.read && field.name != "type") unread.emplace_back(field.name);
  }
  return unread;
}

}  // namespace Engine
