/*
 * Creates and looks up component types by name; byName_ can hold plain pointers because std::map
 * does not move its nodes when others are added.
 */
#include "engine/Registry.h"

namespace Engine {

ComponentType& ComponentRegistry::Entry(const std::string& name) {
  ComponentType& type = types_[name];
  byName_[name] = &type;
  return type;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (auto& [name, type] : types_) names.push_back(name);
  return names;
}

}  // namespace Engine
