#pragma once
// A named, tagged node of a scene with a Transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace Engine {

class Scene;
class GameObject;

// Children an object gets the first time it is active in the hierarchy, so
// that parts most objects never show cost nothing until one does (the scene
// loader's, from a prefab).
class LaterChildren {
 public:
  virtual ~LaterChildren() = default;
  // Builds them under `parent`, which is in a scene not loaded yet (each
  // component reads its fields before it is created).
  virtual void BuildInto(GameObject& parent) const = 0;
};

class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Runs OnCreate/OnEnable (or OnDisable) of the affected components before returning.
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene* GetScene() const { return scene_; }

  // Adds a component; on an object already active in a loaded scene its
  // OnCreate and OnEnable run inside this call.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  // Adds an already constructed component (the scene loader's path).
  Component& Attach(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  // This object's and its descendants' components, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    return FindInTree<T>(*this, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    if (includeInactive || ActiveInHierarchy()) CollectInTree<T>(*this, includeInactive, out);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Children built when the object is first active in the hierarchy; until
  // then it has none of them.
  void SetLaterChildren(std::shared_ptr<const LaterChildren> later) { laterChildren_ = std::move(later); }
  bool HasLaterChildren() const { return laterChildren_ != nullptr; }

  // Child by a path of direct-child names, "A/B/C"; null when any step is missing.
  GameObject* FindChild(std::string_view path) const;

  // Creates an empty object under `parent`, or at the roots of the main scene.
  static GameObject& Create(std::string name, Transform* parent = nullptr);

 private:
  friend class Transform;
  friend class Scene;
  friend class World;

  template <class T>
  static T* FindInTree(const GameObject& go, bool includeInactive) {
    if (auto* t = go.GetComponent<T>()) return t;
    for (auto& child : go.transform_.children_) {
      if (!includeInactive && !child->activeSelf_) continue;
      if (auto* t = FindInTree<T>(*child, includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  static void CollectInTree(const GameObject& go, bool includeInactive, std::vector<T*>& out) {
    for (auto& c : go.components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    for (auto& child : go.transform_.children_) {
      if (!includeInactive && !child->activeSelf_) continue;
      CollectInTree<T>(*child, includeInactive, out);
    }
  }

  void SetScene(Scene* scene);
  void BuildLaterChildren();

  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  Scene* scene_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const LaterChildren> laterChildren_;
};

// The T on the object at `path` below `parent` ("A/B", direct-child names;
// empty for `parent` itself); null when the parent, a step or the component
// is missing.
template <class T>
T* FindComponent(const GameObject* parent, std::string_view path) {
  const GameObject* object = parent ? parent->FindChild(path) : nullptr;
  return object ? object->GetComponent<T>() : nullptr;
}

namespace Detail {
template <class Visit>
void VisitActiveTree(GameObject& object, const glm::mat4& parentWorld, uint64_t above, Visit& visit) {
  const Transform& t = object.GetTransform();
  const uint64_t generation = t.PoseGeneration(above);
  const glm::mat4& world = t.WorldMatrix(parentWorld, generation);
  visit(object, world);
  for (size_t i = 0; i < t.ChildCount(); ++i) {
    GameObject& child = t.GetChild(i).GetGameObject();
    if (child.ActiveSelf()) VisitActiveTree(child, world, generation, visit);
  }
}
}  // namespace Detail

// Calls visit(object, worldMatrix) for `root` (a root of its scene, taken as
// active) and each active object below it, parents first. The matrices are
// the transforms' kept ones, so a tree that stands still costs no products.
template <class Visit>
void ForEachActiveWithWorld(GameObject& root, Visit&& visit) {
  Detail::VisitActiveTree(root, glm::mat4(1.0f), 0, visit);
}

// Destroys at the end of the frame (children and components with it).
void Destroy(GameObject* object);
void Destroy(Component* component);
// Keeps the object (a root) alive across scene loads and unloads.
void DontDestroyOnLoad(GameObject& object);

}  // namespace Engine
