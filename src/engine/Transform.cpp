/*
 * Keeps game objects in a tree: each object is owned by a unique_ptr in its parent's child list or
 * its scene's root list, and reparenting moves that pointer. Only local poses are set directly;
 * world values are worked out by walking up the parents, while WorldMatrix caches its last result
 * against a generation number given by the caller. Pose setters go through SetPose, which takes a
 * new generation only when the value differs. Hierarchy edits also report to World, and a reparent
 * may activate or deactivate the object.
 */
#include "engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cassert>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace Engine {
using Owned = std::vector<std::unique_ptr<GameObject>>;

namespace {
// One counter serves every transform, so a newer change has a larger number than all older ones
// and a maximum over ancestors reveals it. The first number is 1, which differs from the initial
// worldGeneration_ of 0, so a first WorldMatrix call computes.
uint64_t NextPoseGeneration() {
  static uint64_t last = 0;
  return ++last;
}
}  // namespace

Transform::Transform(GameObject& owner) : owner_(owner), generation_(NextPoseGeneration()) {}

void Transform::PoseChanged() { generation_ = NextPoseGeneration(); }

const glm::mat4& Transform::WorldMatrix(const glm::mat4& parentWorld, uint64_t generation) const {
  // Only the generation is compared, not parentWorld, so the caller must pass a matrix that
  // belongs to that generation.
  if (generation != worldGeneration_) {
    world_ = parentWorld * LocalMatrix();
    worldGeneration_ = generation;
  }
  return world_;
}

Owned& Transform::OwnerList() const { return parent_ ? parent_->children_ : owner_.scene_->roots_; }

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    assert(p != this && "SetParent would make an object its own ancestor.");
  // The world pose has to be read before parent_ changes, because both calls walk the current
  // parent chain.
  const glm::vec3 worldPos = Position();
  const glm::quat worldRot = Rotation();
  const bool wasActive = owner_.ActiveInHierarchy();

  Owned& from = OwnerList();
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &owner_; });
  assert(it != from.end() && "Object is not owned by its parent or scene.");
  // The pointer is taken out before the erase; otherwise erasing the slot would destroy the object
  // that this transform belongs to.
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);

  parent_ = parent;
  // The same local pose under another parent gives another world matrix, so the generation moves
  // even if no pose field does.
  PoseChanged();
  Scene* scene = parent ? parent->owner_.scene_ : owner_.scene_;
  Owned& to = parent ? parent->children_ : scene->roots_;
  to.push_back(std::move(self));
  owner_.SetScene(scene);

  // Scale is not adjusted. An object at world x = 10 moved under an unrotated, unscaled parent at
  // x = 4 gets local x = 6.
  if (keepWorldPose) SetPositionAndRotation(worldPos, worldRot);
  World::Get().MarkHierarchyAndPictureChanged();
  const bool isActive = owner_.ActiveInHierarchy();
  if (wasActive != isActive && scene && scene->IsLoaded()) {
    if (isActive) World::Activate(owner_);
    else World::Deactivate(owner_);
  }
}

Transform& Transform::GetChild(size_t index) const {
  assert(index < children_.size() && "GetChild index out of range.");
  return children_[index]->GetTransform();
}

Transform* Transform::Find(std::string_view name) const {
  for (auto& child : children_)
    if (child->Name() == name) return &child->GetTransform();
  return nullptr;
}

int Transform::SiblingIndex() const {
  const Owned& list = OwnerList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &owner_) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  Owned& list = OwnerList();
  const int current = SiblingIndex();
  if (current < 0) return;
  // The list holds at least this object here, so the upper bound is never below 0.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (index == current) return;
  std::unique_ptr<GameObject> self = std::move(list[current]);
  // The index means the place in the finished list. Moving A to 2 in A, B, C first leaves B, C,
  // then inserts at the end: B, C, A.
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, std::move(self));
  World::Get().MarkHierarchyAndPictureChanged();
}

void Transform::SetAsLastSibling() {
  const Owned& list = OwnerList();
  SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

glm::quat Transform::EulerToQuat(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

void Transform::SetLocalEulerAngles(glm::vec3 degrees) { SetPose(localRotation_, EulerToQuat(degrees)); }

glm::mat4 Transform::LocalMatrix() const {
  // Translation * rotation * scale, written out: no general 4x4 products.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  // glm matrices are built from columns: three rotation axes, each stretched by its own scale,
  // then the translation.
  return glm::mat4(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                   glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  return parent_ ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

glm::quat Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

// Multiplies component by component and ignores rotation, so it is exact only while the axes of
// the chain line up.
glm::vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(glm::vec3 worldPosition) {
  SetPose(localPosition_, parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(glm::quat worldRotation) {
  // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
  // keeps rounding from building up.
  SetPose(localRotation_, glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * worldRotation : worldRotation));
}

void Transform::SetPositionAndRotation(glm::vec3 worldPosition, glm::quat worldRotation) {
  SetPosition(worldPosition);
  SetRotation(worldRotation);
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
  // The matrix must be invertible, so no scale on the way up may be zero; SetPosition relies on
  // this too.
  return glm::vec3(glm::inverse(LocalToWorldMatrix()) * glm::vec4(world, 1.0f));
}

void Transform::Rotate(glm::vec3 eulerDegrees) {
  SetPose(localRotation_, glm::normalize(localRotation_ * EulerToQuat(eulerDegrees)));
}

}  // namespace Engine
