#pragma once
// The catalogue the game loads: each entry's clip path and volume, grouped
// into lists where sounds carry an index.
#include <nlohmann/json.hpp>

#include "Description.h"

namespace audiogen {

// Keys keep the order in which sounds.json first names them. Throws
// DescriptionError for a doubled entry or a gap in a list.
nlohmann::ordered_json BuildCatalogue(const Description& description);

}  // namespace audiogen
