/*
 * Builds and changes the tree of objects: a parent's transform owns its children, a scene owns its
 * roots, and each object points back to its scene. New or moved objects get their parent link,
 * pose and scene before any activation, since activation runs component callbacks that may look at
 * the tree. Those callbacks wait until the scene is loaded and the object is active up to its
 * root.
 */
#include "engine/GameObject.h"

#include <cassert>

#include "engine/Scene.h"
#include "engine/World.h"

namespace Engine {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Handles must read null while children and components are torn down; the base destructor clears
  // the token only after this body.
  MarkDestroyed();
  // Children first, so their components never see a half-dead parent.
  transform_.children_.clear();
  components_.clear();
}

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (!t->owner_.activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under an inactive parent, was and now are both false: only the flag changes, and no callback
  // runs.
  const bool was = ActiveInHierarchy();
  activeSelf_ = active;
  const bool now = ActiveInHierarchy();
  if (!scene_ || !scene_->IsLoaded() || was == now) return;
  World::Get().MarkHierarchyAndPictureChanged();
  if (now) World::Activate(*this);
  else World::Deactivate(*this);
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  component->owner_ = this;
  Component& ref = *component;
  components_.push_back(std::move(component));
  if (scene_ && scene_->IsLoaded() && ActiveInHierarchy()) {
    World::Get().MarkHierarchyAndPictureChanged();
    // OnCreate may destroy this component, disable it or switch its object off, so all of that is
    // tested again through the handle. The live_ test keeps OnEnable from running twice.
    Handle<Component> handle(&ref);
    ref.created_ = true;
    ref.OnCreate();
    if (handle && ref.enabled_ && !ref.live_ && ActiveInHierarchy()) {
      ref.live_ = true;
      ref.OnEnable();
    }
  }
  return ref;
}

GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* current = this;
  // "A/B" looks up "A", then "B" below it. An empty path gives this object itself.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    Transform* next = current->transform_.Find(step);
    if (!next) return nullptr;
    current = &next->GetGameObject();
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(current);
}

void GameObject::SetScene(Scene* scene) {
  scene_ = scene;
  for (auto& child : transform_.children_) child->SetScene(scene);
}

void GameObject::BuildLaterChildren() {
  // Taken out of the member first, so the object no longer reports later children while they are
  // being built.
  const std::shared_ptr<const LaterChildren> later = std::move(laterChildren_);
  laterChildren_.reset();
  Scene staging(std::string(), -1);  // never loaded: nothing is created while it is built
  GameObject& holder = staging.AddRoot(std::make_unique<GameObject>());
  later->BuildInto(holder);
  for (auto& child : holder.transform_.children_) {
    // The pose was relative to the holder, so it is marked changed under the new parent.
    child->transform_.parent_ = &transform_;
    child->transform_.PoseChanged();
    child->SetScene(scene_);
    transform_.children_.push_back(std::move(child));
  }
  // Only moved-from null pointers are left in this list.
  holder.transform_.children_.clear();
}

GameObject& GameObject::Create(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(std::move(name));
  GameObject& ref = *object;
  if (parent) {
    object->transform_.parent_ = parent;
    object->transform_.PoseChanged();
    object->SetScene(parent->GetGameObject().scene_);
    parent->children_.push_back(std::move(object));
  } else {
    World& world = World::Get();
    // Without a main scene the object goes to the persistent one.
    Scene* scene = world.MainScene();
    if (!scene) scene = &world.PersistentScene();
    scene->AddRoot(std::move(object));
  }
  World::Get().MarkHierarchyAndPictureChanged();
  if (ref.scene_ && ref.scene_->IsLoaded() && ref.ActiveInHierarchy()) World::Activate(ref);
  return ref;
}

void Destroy(GameObject* object) {
  if (object) World::Get().QueueDestroy(*object);
}

void Destroy(Component* component) {
  if (component) World::Get().QueueDestroy(*component);
}

void DontDestroyOnLoad(GameObject& object) {
  // A child brings its whole tree along, since only roots can change scene here.
  GameObject& root = object.GetTransform().Root().GetGameObject();
  World& world = World::Get();
  Scene& persistent = world.PersistentScene();
  Scene* from = root.GetScene();
  if (!from || from == &persistent) return;
  auto& roots = root.GetTransform().OwnerList();
  for (auto it = roots.begin(); it != roots.end(); ++it) {
    if (it->get() != &root) continue;
    // Ownership is taken before the erase, which would otherwise destroy the object.
    std::unique_ptr<GameObject> owned = std::move(*it);
    roots.erase(it);
    persistent.AddRoot(std::move(owned));
    break;
  }
  world.MarkHierarchyAndPictureChanged();
}

GameObject* Scene::FindRoot(std::string_view name) const {
  for (auto& root : roots_)
    if (root->Name() == name) return root.get();
  return nullptr;
}

GameObject& Scene::AddRoot(std::unique_ptr<GameObject> object) {
  object->transform_.parent_ = nullptr;
  object->transform_.PoseChanged();
  object->SetScene(this);
  roots_.push_back(std::move(object));
  return *roots_.back();
}

}  // namespace Engine
