#pragma once
// One procedural mesh on the GPU, drawn instanced: per-vertex position,
// normal and uv from its own buffer, per-instance data (InstanceData) from a
// shared stream buffer pointed at batch by batch.
#include "engine/gles/Gl.h"

#include "engine/gles/MeshBuilder.h"

namespace Engine {

class GlMesh {
 public:
  GlMesh() = default;
  ~GlMesh();
  GlMesh(const GlMesh&) = delete;
  GlMesh& operator=(const GlMesh&) = delete;

  void Upload(const MeshData& data);
  // Drops the names without calling GL: their context is gone.
  void Forget();
  // Draws `count` instances starting at instance `first` of `instanceBuffer`.
  void DrawInstanced(GLuint instanceBuffer, int first, int count) const;
  int Triangles() const { return indexCount_ / 3; }

 private:
  GLuint vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  GLsizei indexCount_ = 0;
};

}  // namespace Engine
