#pragma once
// A loaded scene: it owns its root objects (and through them every object).
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace Engine {

class Scene {
 public:
  Scene(std::string name, int id) : name_(std::move(name)), id_(id) {}
  const std::string& Name() const { return name_; }
  int Id() const { return id_; }
  bool IsLoaded() const { return loaded_; }

  size_t RootCount() const { return roots_.size(); }
  GameObject& GetRoot(size_t index) const { return *roots_[index]; }
  // First root with this exact name, or null.
  GameObject* FindRoot(std::string_view name) const;

  // Adds a root object (not yet activated; the world activates loaded scenes).
  GameObject& AddRoot(std::unique_ptr<GameObject> object);

 private:
  friend class World;
  friend class Transform;
  friend class GameObject;

  std::string name_;
  int id_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace Engine
