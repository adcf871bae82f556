/*
 * Converts save values to a JSON document and back, reporting bad input through return values.
 * Parse checks the text from the outside in (nesting, syntax, format, version, entries) but leaves
 * the entries undecoded; DecodeEntry judges each alone, so one bad entry does not spoil the rest.
 * EncodeEntry builds a single entry and Serialize wraps the whole set.
 */
#include "engine/save/SaveRecord.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Engine::SaveRecord {

using nlohmann::json;

namespace {

constexpr std::string_view kFormat = "minesweeper3d save";
constexpr int kVersion = 1;
// The game's own records nest four deep (document, entries, entry, list).
// Copying and writing a document recurse, so a deeper one is refused before
// it is parsed, whatever the stack.
constexpr int kDeepestNesting = 16;

// How deep arrays and objects nest in JSON text, counted without parsing it.
int NestingOf(std::string_view text) {
  // Brackets inside strings do not count: {"a":["[["]} gives 2, one for the object and one for the
  // array. A closer without an opener can take depth below zero, but the parser rejects such text.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // One level over the limit settles the answer, so the rest of a long text is not scanned.
      if (deepest > kDeepestNesting) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Never throws: every text inside was checked with IsUtf8 or came from a parse.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::int32_t> DecodeInt(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // Unsigned numbers are compared as unsigned first: read as int64, 18446744073709551615 would
  // turn into -1 and pass the range check.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  const auto number = value.get<std::int64_t>();
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(number);
}

json EncodeFloat(float value) {
  // JSON has no number for these, and the library would write null, which DecodeFloat refuses.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Every finite float is exact as a double, so narrowing it back on load gives the same float.
  return static_cast<double>(value);
}

std::optional<float> DecodeFloat(const json& value) {
  if (value.is_number()) {
    const auto number = value.get<double>();
    // Checked before the cast, since converting a double beyond float's range is undefined; 1e39
    // is refused, not turned into infinity.
    if (std::abs(number) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(number);
  }
  if (value == "NaN") return std::numeric_limits<float>::quiet_NaN();
  if (value == "Infinity") return std::numeric_limits<float>::infinity();
  if (value == "-Infinity") return -std::numeric_limits<float>::infinity();
  return std::nullopt;
}

template <typename T, typename DecodeItem>
std::optional<std::vector<T>> DecodeList(const json& value, DecodeItem decodeItem) {
  if (!value.is_array()) return std::nullopt;
  std::vector<T> items;
  items.reserve(value.size());
  for (const json& item : value) {
    const auto decoded = decodeItem(item);
    // One bad item refuses the whole list, so a caller never gets a shortened list with its
    // positions shifted.
    if (!decoded) return std::nullopt;
    items.push_back(*decoded);
  }
  return items;
}

std::optional<SaveValue> DecodeValue(std::string_view type, const json& value) {
  // Lifts an optional of a concrete type into an optional SaveValue, keeping "nothing" as nothing.
  const auto widen = [](auto decoded) {
    return decoded ? std::optional<SaveValue>(std::move(*decoded)) : std::nullopt;
  };
  // Types are matched by position: int, bool, string, int list, float list. Reordering
  // kSaveTypeNames without changing these indices would decode values as the wrong type.
  const auto& names = kSaveTypeNames;
  if (type == names[0]) return widen(DecodeInt(value));
  if (type == names[1]) return value.is_boolean() ? std::optional<SaveValue>(value.get<bool>()) : std::nullopt;
  if (type == names[2]) return value.is_string() ? std::optional<SaveValue>(value.get<std::string>()) : std::nullopt;
  if (type == names[3]) return widen(DecodeList<std::int32_t>(value, DecodeInt));
  if (type == names[4]) return widen(DecodeList<float>(value, DecodeFloat));
  return std::nullopt;
}

}  // namespace

// For example, a lone byte 0xFF is dumped as U+FFFD, which comes back as three bytes and no longer
// equals the input.
bool IsUtf8(std::string_view text) {
  // Replacement changes text that is not UTF-8, so a round trip tells.
  const json decoded = json::parse(Dump(json(text)), nullptr, false);
  return decoded.is_string() && decoded.get_ref<const std::string&>() == text;
}

Parsed Parse(std::string_view text) {
  Parsed parsed;
  if (NestingOf(text) > kDeepestNesting) {
    parsed.problem = fmt::format("nests deeper than {} levels", kDeepestNesting);
    return parsed;
  }
  // The false turns off exceptions; a syntax error gives a discarded value instead.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    parsed.problem = "is not JSON";
    return parsed;
  }
  // On JSON that is not an object, find returns end, so a text such as [1] is refused here too.
  const auto format = document.find("format");
  if (format == document.end() || *format != kFormat) {
    parsed.problem = "is not a save record of this game";
    return parsed;
  }
  const auto version = document.find("version");
  // The integer check matters because the library compares numbers across types: 1.0 would
  // otherwise equal version 1.
  if (version == document.end() || !version->is_number_integer() || *version != kVersion) {
    parsed.problem = fmt::format("has format version {}, and this game reads version {}",
                                 version == document.end() ? "none" : Dump(*version), kVersion);
    return parsed;
  }
  const auto entries = document.find("entries");
  if (entries == document.end() || !entries->is_object()) {
    parsed.problem = "has no entries";
    return parsed;
  }
  parsed.entries = *entries;
  return parsed;
}

std::string Serialize(const json& entries) {
  return Dump(json{{"format", kFormat}, {"version", kVersion}, {"entries", entries}});
}

std::optional<json> EncodeEntry(const SaveValue& value) {
  json encoded = std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        // Floats go one by one through EncodeFloat; the plain conversion below would lose NaN and
        // the infinities when written.
        if constexpr (std::is_same_v<T, std::vector<float>>) {
          json items = json::array();
          for (const float item : v) items.push_back(EncodeFloat(item));
          return items;
        } else {
          return v;
        }
      },
      value);
  // Only the value's text is checked here; the entry's key is the caller's to check, as
  // RecordSaveMedium::Put does.
  if (encoded.is_string() && !IsUtf8(encoded.get_ref<const std::string&>())) return std::nullopt;
  return json{{"type", TypeNameOf(value)}, {"value", std::move(encoded)}};
}

Lookup<SaveValue> DecodeEntry(const json& entry) {
  const auto type = entry.find("type");
  const auto value = entry.find("value");
  // An entry that is not an object has neither member, so it ends here as WrongType.
  if (type == entry.end() || !type->is_string() || value == entry.end()) return {LookupStatus::WrongType};
  auto decoded = DecodeValue(type->get_ref<const std::string&>(), *value);
  if (!decoded) return {LookupStatus::WrongType};
  return {LookupStatus::Found, std::move(*decoded)};
}

}  // namespace Engine::SaveRecord
