#pragma once
// Box colliders and the ray cast that reports the first object hit.
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/draw/Render.h"

namespace Engine {

class BoxCollider : public Component {
 public:
  glm::vec3 Center() const { return center_; }
  glm::vec3 Size() const { return size_; }
  void SetCenter(glm::vec3 c) { center_ = c; }
  void SetSize(glm::vec3 s) { size_ = s; }
  // Distance along the ray to the box, or a negative value for a miss.
  float Intersect(const Ray& ray) const;
  // The same, given this object's world matrix.
  float Intersect(const Ray& ray, const glm::mat4& world) const;
  // World position of the centre of the box's top face.
  glm::vec3 WorldTopCenter() const;
  void ReadFields(FieldReader& f) override;

 private:
  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
};

struct RaycastHit {
  BoxCollider* collider = nullptr;
  GameObject* object = nullptr;
  float distance = 0.0f;
  glm::vec3 point{0.0f};
};

namespace Physics {
// Casts against every enabled collider on an active object, without a length limit.
bool Raycast(const Ray& ray, RaycastHit& hit);
}  // namespace Physics

}  // namespace Engine
