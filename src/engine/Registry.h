#pragma once
// Component types by name, for scene files: how to make each, and the
// methods a scene's events may call on it. Each component reads its own
// fields through a FieldReader (FieldReader.h).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"

namespace Engine {

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component&)> isInstance;
  // Methods a scene may connect events to: void(int) (argument optional).
  std::map<std::string, std::function<void(Component&, int)>> methods;
};

class ComponentRegistry {
 public:
  ComponentRegistry() = default;
  // The name index points into types_.
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  template <class T>
  class Registration {
   public:
    explicit Registration(ComponentType& type) : type_(type) {}
    template <class M>
    Registration& Method(const std::string& name, M method) {
      type_.methods[name] = [method](Component& c, int arg) {
        auto& self = static_cast<T&>(c);
        if constexpr (std::is_invocable_v<M, T&, int>) (self.*method)(arg);
        else (self.*method)();
      };
      return *this;
    }

   private:
    ComponentType& type_;
  };

  template <class T>
  Registration<T> Register(const std::string& name) {
    ComponentType& type = Entry(name);
    type.name = name;
    type.create = [] { return std::make_unique<T>(); };
    type.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return Registration<T>(type);
  }
  const ComponentType* Find(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  ComponentType& Entry(const std::string& name);

  std::map<std::string, ComponentType> types_;
  // Scene loading looks a type up for every component it builds.
  std::unordered_map<std::string, ComponentType*> byName_;
};

void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace Engine
