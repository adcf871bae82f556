/*
 * Builds the JSON catalogue in two passes. The first gathers the entries under their catalogue key
 * and notes the order of first use in a vector, since the map sorts by key. The second writes the
 * keys in that order, as a single object or a list. Mixed use and doubled entries are caught in
 * the first pass, gaps in the second.
 */
#include "Catalogue.h"

#include <map>
#include <optional>

#include "JsonFields.h"

namespace audiogen {

nlohmann::ordered_json BuildCatalogue(const Description& description) {
  struct Slot {
    bool isList = false;
    std::map<int, nlohmann::ordered_json> items;
  };
  std::vector<std::string> order;
  std::map<std::string, Slot> slots;
  for (const Sound& sound : description.sounds) {
    const std::string& key = sound.catalogueKey;
    const bool isList = sound.catalogueIndex.has_value();
    const int index = sound.catalogueIndex.value_or(0);
    auto [found, isNew] = slots.try_emplace(key, Slot{isList, {}});
    Slot& slot = found->second;
    if (isNew) order.push_back(key);
    const std::string who = "sound '" + sound.name + "': catalogue '" + key + "'";
    if (slot.isList != isList) throw DescriptionError(who + " is used both with and without 'index'");
    nlohmann::ordered_json entry;
    entry["clip"] = description.cataloguePrefix + sound.file;
    entry["volume"] = sound.volume;
    // A sound without an index is stored at 0, so a second one under the same key collides here
    // too.
    if (!slot.items.emplace(index, entry).second) {
      throw DescriptionError(isList ? who + " already has index " + std::to_string(index)
                                    : who + " already has a sound");
    }
  }
  nlohmann::ordered_json catalogue = nlohmann::ordered_json::object();
  for (const std::string& key : order) {
    const Slot& slot = slots.at(key);
    if (!slot.isList) {
      catalogue[key] = slot.items.begin()->second;
      continue;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    int expected = 0;
    for (const auto& [index, entry] : slot.items) {
      // The map runs in ascending order, so indexes 0, 1, 3 stop at 3 and report 2 as absent.
      if (index != expected) {
        throw DescriptionError("catalogue '" + key + "' has no sound at index " + std::to_string(expected));
      }
      list.push_back(entry);
      ++expected;
    }
    catalogue[key] = list;
  }
  return catalogue;
}

}  // namespace audiogen
