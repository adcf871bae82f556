#pragma once
// The values a save store keeps, and the outcome of looking one up.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// Unreadable: the read itself failed (an I/O error, no memory, a storage that
// refuses), which says nothing about what is stored.
enum class LookupStatus { Absent, Found, WrongType, Unreadable };

// The outcome of reading one key: WrongType when the key holds another type
// (or a value that cannot be decoded as the asked one).
template <typename T>
struct Lookup {
  LookupStatus status = LookupStatus::Absent;
  T value{};

  bool IsFound() const { return status == LookupStatus::Found; }
  T ValueOr(T fallback) const { return IsFound() ? value : fallback; }
};

using SaveValue = std::variant<std::int32_t, bool, std::string, std::vector<std::int32_t>, std::vector<float>>;

// The name each type is stored under, in SaveValue's order. Stored data uses
// these names: never rename one.
inline constexpr std::array<std::string_view, 5> kSaveTypeNames = {"int", "bool", "string", "int_list", "float_list"};
static_assert(kSaveTypeNames.size() == std::variant_size_v<SaveValue>);

// What a committed save must survive. PowerLoss waits for the disk at each
// commit; KilledProcess leaves the commit to the system's cache (a killed app
// loses nothing, a power cut may lose the last such saves), for saves made so
// often that waiting would cost frames.
enum class Durability { PowerLoss, KilledProcess };

inline std::string_view TypeNameOf(const SaveValue& value) { return kSaveTypeNames[value.index()]; }

}  // namespace Engine
