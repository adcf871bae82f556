#pragma once
// Place of an object in its scene: parent, ordered children (owned), and the
// local position, rotation and scale. World values are derived on demand.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/draw/PictureChanges.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner);
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& GetGameObject() const { return owner_; }

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  // Moves this object under `parent` (null: to its scene's roots). Keeps the
  // world pose when `keepWorldPose` is true.
  void SetParent(Transform* parent, bool keepWorldPose = true);
  size_t ChildCount() const { return children_.size(); }
  Transform& GetChild(size_t index) const;
  // Direct child with exactly this name, or null.
  Transform* Find(std::string_view name) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  Transform& Root();

  // Local pose.
  glm::vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(glm::vec3 p) { SetPose(localPosition_, p); }
  glm::quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(glm::quat q) { SetPose(localRotation_, glm::normalize(q)); }
  glm::vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 s) { SetPose(localScale_, s); }
  // Euler angles in degrees, applied z, then x, then y.
  void SetLocalEulerAngles(glm::vec3 degrees);

  // World pose.
  glm::vec3 Position() const;
  void SetPosition(glm::vec3 worldPosition);
  glm::quat Rotation() const;
  void SetRotation(glm::quat worldRotation);
  void SetPositionAndRotation(glm::vec3 worldPosition, glm::quat worldRotation);
  glm::vec3 LossyScale() const;
  glm::mat4 LocalMatrix() const;
  glm::mat4 LocalToWorldMatrix() const;

  // A frame's walk down the tree computes each world matrix from its parent's,
  // and most poses stand still from frame to frame. Every change of a local
  // pose or a parent takes a new, larger generation; `above` is the largest
  // generation of the ancestors (0 for a root). The matrix is computed again
  // only when a generation on the way up has moved since the last call.
  uint64_t PoseGeneration(uint64_t above) const { return above > generation_ ? above : generation_; }
  const glm::mat4& WorldMatrix(const glm::mat4& parentWorld, uint64_t generation) const;
  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;

  // Rotates by Euler angles (degrees) about the object's own axes.
  void Rotate(glm::vec3 eulerDegrees);

  static glm::quat EulerToQuat(glm::vec3 degrees);

 private:
  friend class GameObject;
  friend class Scene;
  friend class World;
  friend void DontDestroyOnLoad(GameObject& object);

  template <class T, class V>
  void SetPose(T& field, const V& value) {
    if (field == value) return;
    field = value;
    PoseChanged();
    MarkPictureChanged();
  }
  void PoseChanged();

  // The list that owns this object: its parent's children or its scene's roots.
  std::vector<std::unique_ptr<GameObject>>& OwnerList() const;

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  uint64_t generation_;
  mutable uint64_t worldGeneration_ = 0;
  mutable glm::mat4 world_{1.0f};
};

}  // namespace Engine
