#pragma once
// Place of an object in its scene: parent, ordered children (owned), and the
// local position, rotation and scale. World values are derived on demand.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/PictureChanges.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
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
  void SetLocalPosition(glm::vec3 p) { SetMarked(localPosition_, p); }
  glm::quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(glm::quat q) { SetMarked(localRotation_, glm::normalize(q)); }
  glm::vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 s) { SetMarked(localScale_, s); }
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

  // The list that owns this object: its parent's children or its scene's roots.
  std::vector<std::unique_ptr<GameObject>>& OwnerList() const;

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
};

}  // namespace Engine
