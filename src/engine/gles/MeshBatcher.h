#pragma once
// Groups a camera pass's meshes into instanced batches: one batch per
// (mesh, shading, text, translucency), drawn opaque first (nearest batch
// first), then blended, then additive. Reuses its buffers from frame to frame.
#include <glm/glm.hpp>

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/draw/DrawList.h"

namespace Engine {

// One instance as the vertex shader reads it.
struct InstanceData {
  glm::mat4 model{1.0f};
  glm::mat3 normal{1.0f};  // inverse transpose of the model's upper 3x3
  glm::vec4 color{1.0f};
};
static_assert(sizeof(InstanceData) == 29 * sizeof(float), "instance layout is read by the shader");

enum class BatchLayer : uint8_t { Opaque, Blended, Additive };

struct MeshBatch {
  MeshKind mesh = MeshKind::Box;
  Shading shading = Shading::Lit;
  BatchLayer layer = BatchLayer::Opaque;
  bool coarse = false;    // a sphere or cylinder small on screen: drawn with its coarse build
  std::string_view text;  // points into the draw list; valid while it lives
  int first = 0;          // first instance
  int count = 0;
};

class MeshBatcher {
 public:
  // Width of a text's image over its height; 0 when it cannot be drawn.
  using TextAspect = std::function<float(std::string_view)>;

  // `viewProjection` tells which spheres are small on screen, and how near
  // each opaque batch comes.
  // With `keep`, only the draws it marks are batched.
  void Build(const std::vector<MeshDraw>& draws, const TextAspect& textAspect,
             const glm::mat4& viewProjection = glm::mat4(1.0f), const std::vector<uint8_t>* keep = nullptr);
  const std::vector<MeshBatch>& Batches() const { return batches_; }
  const std::vector<InstanceData>& Instances() const { return instances_; }

 private:
  struct Key {
    MeshKind mesh;
    Shading shading;
    BatchLayer layer;
    bool coarse;
    std::string_view text;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  std::unordered_map<Key, int, KeyHash> lookup_;
  std::vector<MeshBatch> batches_;
  std::vector<float> aspects_;  // per batch, before sorting
  std::vector<float> nearest_;  // per batch: its nearest instance's clip w
  std::vector<int> drawBatch_;  // batch of each draw, -1 = skipped
  std::vector<int> order_;      // scratch: batch order, then write cursors
  std::vector<InstanceData> instances_;
};

}  // namespace Engine
