#include "engine/gles/MeshBatcher.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <limits>
#include <numeric>

#include "engine/gles/MeshBuilder.h"

namespace Engine {
namespace {

BatchLayer LayerOf(const MeshDraw& draw) {
  if (draw.shading == Shading::Emissive) return BatchLayer::Additive;
  if (draw.mesh == MeshKind::Text || draw.color.a < 0.999f) return BatchLayer::Blended;
  return BatchLayer::Opaque;
}

glm::mat3 NormalMatrix(const glm::mat4& model) {
  glm::mat3 m(model);
  // A flattened (zero-scale) instance has no inverse; its own matrix keeps the shading finite.
  if (std::abs(glm::determinant(m)) < 1e-12f) return m;
  return glm::inverseTranspose(m);
}

// A sphere or cylinder whose radius on screen is under this share of half
// the screen's height (about 38 pixels on a phone) is drawn coarse.
constexpr float kCoarseRadius = 0.03f;

bool SmallOnScreen(const MeshDraw& draw, const glm::mat4& viewProjection) {
  if (!HasCoarse(draw.mesh)) return false;
  // A cylinder's length (its y) leaves its roundness as it is.
  const float radius = 0.5f * std::max({glm::length(glm::vec3(draw.model[0])), glm::length(glm::vec3(draw.model[2])),
                                        draw.mesh == MeshKind::Sphere ? glm::length(glm::vec3(draw.model[1])) : 0.0f});
  const glm::vec4 centre = viewProjection * draw.model[3];
  if (centre.w <= 1e-4f) return false;
  const float scaleY = glm::length(glm::vec3(viewProjection[0][1], viewProjection[1][1], viewProjection[2][1]));
  return radius * scaleY / centre.w < kCoarseRadius;
}

}  // namespace

size_t MeshBatcher::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string_view>{}(k.text);
  size_t small = (size_t(k.mesh) << 16) | (size_t(k.shading) << 8) | (size_t(k.layer) << 1) | size_t(k.coarse);
  return h ^ (small + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

void MeshBatcher::Build(const std::vector<MeshDraw>& draws, const TextAspect& textAspect,
                        const glm::mat4& viewProjection, const std::vector<uint8_t>* keep) {
  lookup_.clear();
  batches_.clear();
  aspects_.clear();
  nearest_.clear();
  drawBatch_.assign(draws.size(), -1);

  for (size_t i = 0; i < draws.size(); ++i) {
    const MeshDraw& draw = draws[i];
    bool isText = draw.mesh == MeshKind::Text;
    if (isText && draw.text.empty()) continue;
    if (keep && (i >= keep->size() || !(*keep)[i])) continue;
    Key key{draw.mesh, draw.shading, LayerOf(draw), SmallOnScreen(draw, viewProjection),
            isText ? std::string_view(draw.text) : std::string_view()};
    auto [it, added] = lookup_.try_emplace(key, static_cast<int>(batches_.size()));
    if (added) {
      float aspect = isText && textAspect ? textAspect(key.text) : 1.0f;
      batches_.push_back({key.mesh, key.shading, key.layer, key.coarse, key.text, 0, 0});
      aspects_.push_back(aspect);
      nearest_.push_back(std::numeric_limits<float>::max());
    }
    if (aspects_[it->second] <= 0.0f) continue;
    float& nearest = nearest_[size_t(it->second)];
    nearest = std::min(nearest, (viewProjection * draw.model[3]).w);
    drawBatch_[i] = it->second;
    ++batches_[it->second].count;
  }

  // Instance ranges laid out by layer. Opaque batches go nearest first, so a
  // table behind a mine is not shaded where the mine already stands (the
  // depth test drops those pixels before shading); the others keep their
  // first appearance, the order their blending needs.
  order_.resize(batches_.size());
  std::iota(order_.begin(), order_.end(), 0);
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    const MeshBatch &first = batches_[size_t(a)], &second = batches_[size_t(b)];
    if (first.layer != second.layer) return first.layer < second.layer;
    return first.layer == BatchLayer::Opaque && nearest_[size_t(a)] < nearest_[size_t(b)];
  });
  int next = 0;
  for (int index : order_) {
    batches_[size_t(index)].first = next;
    next += batches_[size_t(index)].count;
  }

  instances_.resize(static_cast<size_t>(next));
  std::vector<int>& cursor = order_;  // reused: the next write position of each batch
  for (size_t b = 0; b < batches_.size(); ++b) cursor[b] = batches_[b].first;
  for (size_t i = 0; i < draws.size(); ++i) {
    int batch = drawBatch_[i];
    if (batch < 0) continue;
    const MeshDraw& draw = draws[i];
    glm::mat4 model = draw.model;
    if (draw.mesh == MeshKind::Text) model = model * glm::scale(glm::mat4(1.0f), {aspects_[batch], 1.0f, 1.0f});
    InstanceData& out = instances_[static_cast<size_t>(cursor[batch]++)];
    out.model = model;
    out.normal = NormalMatrix(model);
    out.color = draw.color;
  }

  // Batches handed out in drawing order, empty ones dropped.
  std::stable_sort(batches_.begin(), batches_.end(), [](const MeshBatch& a, const MeshBatch& b) {
    return a.first < b.first || (a.first == b.first && a.count < b.count);
  });
  batches_.erase(std::remove_if(batches_.begin(), batches_.end(), [](const MeshBatch& b) { return b.count == 0; }),
                 batches_.end());
}

}  // namespace Engine
