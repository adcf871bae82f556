#pragma once
// The browser's save format: every key with its type and value in one JSON
// document, written whole at each save so that a save is atomic:
//   {"format": "minesweeper3d save", "version": 1,
//    "entries": {"sound": {"type": "bool", "value": true}, ...}}
// Float lists hold numbers, and "NaN", "Infinity", "-Infinity" as strings.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/save/SaveValue.h"

namespace Engine::SaveRecord {

// The entries of a readable record, or why the text is none of ours.
struct Parsed {
  nlohmann::json entries = nlohmann::json::object();
  std::string problem;  // empty when the record was read
};
Parsed Parse(std::string_view text);
std::string Serialize(const nlohmann::json& entries);

// JSON holds only UTF-8 text, keys included.
bool IsUtf8(std::string_view text);

// Nothing when the value cannot be stored as it is (text that is not UTF-8).
std::optional<nlohmann::json> EncodeEntry(const SaveValue& value);
// WrongType for an entry of an unknown type or a value that does not fit it.
Lookup<SaveValue> DecodeEntry(const nlohmann::json& entry);

}  // namespace Engine::SaveRecord
