#include "engine/Physics.h"

#include <algorithm>
#include <limits>

#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace Engine {

float BoxCollider::Intersect(const Ray& ray) const { return Intersect(ray, GetTransform().LocalToWorldMatrix()); }

float BoxCollider::Intersect(const Ray& ray, const glm::mat4& world) const {
  // Slab test in the collider's local space (handles rotation and scale).
  const glm::mat4 toLocal = glm::inverse(world);
  const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
  const glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
  const glm::vec3 lo = center_ - size_ * 0.5f;
  const glm::vec3 hi = center_ + size_ * 0.5f;
  float tmin = 0.0f;
  float tmax = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return -1.0f;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i];
    float t2 = (hi[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1.0f;
  }
  // Local t equals world t because d is the local image of the world direction.
  return tmin;
}

glm::vec3 BoxCollider::WorldTopCenter() const {
  return GetTransform().TransformPoint(center_ + glm::vec3(0.0f, size_.y * 0.5f, 0.0f));
}

void BoxCollider::ReadFields(FieldReader& f) {
  f.Vec3("center", center_);
  f.Vec3("size", size_);
}

namespace Physics {
namespace {
struct Nearest {
  const Ray& ray;
  float distance = std::numeric_limits<float>::max();
  BoxCollider* collider = nullptr;

  // Down the active objects only, each world matrix from its parent's (kept
  // from frame to frame while nothing above moves): a tap on a board asks this
  // of a few thousand objects.
  void Visit(GameObject& go, const glm::mat4& parent, uint64_t parentGeneration) {
    const Transform& t = go.GetTransform();
    const uint64_t generation = t.PoseGeneration(parentGeneration);
    const glm::mat4& world = t.WorldMatrix(parent, generation);
    for (auto& c : go.Components()) {
      if (!c->IsActiveAndEnabled()) continue;
      auto* box = dynamic_cast<BoxCollider*>(c.get());
      if (!box) continue;
      const float d = box->Intersect(ray, world);
      if (d >= 0.0f && d < distance) {
        distance = d;
        collider = box;
      }
    }
    for (size_t i = 0; i < t.ChildCount(); ++i) {
      GameObject& child = t.GetChild(i).GetGameObject();
      if (child.ActiveSelf()) Visit(child, world, generation);
    }
  }
};
}  // namespace

bool Raycast(const Ray& ray, RaycastHit& hit) {
  Nearest nearest{ray};
  World::Get().ForEachScene([&](Scene& s) {
    for (size_t i = 0; i < s.RootCount(); ++i) {
      GameObject& root = s.GetRoot(i);
      if (root.ActiveInHierarchy()) nearest.Visit(root, glm::mat4(1.0f), 0);
    }
  });
  if (!nearest.collider) return false;
  hit.collider = nearest.collider;
  hit.object = &nearest.collider->GetGameObject();
  hit.distance = nearest.distance;
  hit.point = ray.origin + ray.direction * nearest.distance;
  return true;
}
}  // namespace Physics

}  // namespace Engine
