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

bool Raycast(const Ray& ray, RaycastHit& hit) {
  float best = std::numeric_limits<float>::max();
  BoxCollider* bestCollider = nullptr;
  // Active objects only, with their kept world matrices: a tap on a board asks
  // this of a few thousand objects.
  World::Get().ForEachScene([&](Scene& s) {
    for (size_t i = 0; i < s.RootCount(); ++i) {
      GameObject& root = s.GetRoot(i);
      if (!root.ActiveInHierarchy()) continue;
      ForEachActiveWithWorld(root, [&](GameObject& go, const glm::mat4& world) {
        for (auto& c : go.Components()) {
          auto* box = c->IsActiveAndEnabled() ? dynamic_cast<BoxCollider*>(c.get()) : nullptr;
          if (!box) continue;
          const float t = box->Intersect(ray, world);
          if (t >= 0.0f && t < best) {
            best = t;
            bestCollider = box;
          }
        }
      });
    }
  });
  if (!bestCollider) return false;
  hit.collider = bestCollider;
  hit.object = &bestCollider->GetGameObject();
  hit.distance = best;
  hit.point = ray.origin + ray.direction * best;
  return true;
}
}  // namespace Physics

}  // namespace Engine
