/*
 * Keeps one indexed mesh in GPU buffers and draws many copies of it in one call. Upload fills the
 * buffers and records the per-vertex layout in a vertex array; DrawInstanced adds the per-instance
 * pointers, which depend on the batch. Upload must therefore come before drawing, and again after
 * Forget.
 */
#include "engine/gles/GlMesh.h"

#include <cstddef>

#include "engine/gles/MeshBatcher.h"

namespace Engine {
namespace {

// Locations shared with the mesh vertex shader.
constexpr GLuint kModelLocation = 3;   // 3..6
// A matrix attribute takes one location per column, hence three for the normal matrix and four for
// the model matrix.
constexpr GLuint kNormalLocation = 7;  // 7..9
constexpr GLuint kColorLocation = 10;

// With a buffer bound, GL reads the pointer argument as a byte offset into that buffer.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

GlMesh::~GlMesh() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
}

void GlMesh::Forget() {
  vao_ = vertexBuffer_ = indexBuffer_ = 0;
  indexCount_ = 0;
}

// May be called again: the GL names are reused and glBufferData replaces the old contents.
void GlMesh::Upload(const MeshData& data) {
  if (!vao_) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The vertex array remembers this binding, so it must be bound first; drawing then finds the
  // indices without binding them again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  indexCount_ = static_cast<GLsizei>(data.indices.size());

  constexpr GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, uv)));
  // A divisor of 1 advances these attributes once per instance instead of once per vertex. Their
  // pointers are left for DrawInstanced to set.
  for (GLuint i = kModelLocation; i <= kColorLocation; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
}

void GlMesh::DrawInstanced(GLuint instanceBuffer, int first, int count) const {
  if (!vao_ || count <= 0) return;
  glBindVertexArray(vao_);
  // glVertexAttribPointer captures the buffer bound here, so this must precede the pointer calls
  // below.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // GLES 3.0 has no base instance, so the instance attributes are re-pointed per batch.
  constexpr GLsizei stride = sizeof(InstanceData);
  // Skips the instances before `first`: with `first` at 5, instance 0 of the draw reads the sixth
  // record.
  size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kModelLocation + c, 4, GL_FLOAT, GL_FALSE, stride,
                          Offset(base + offsetof(InstanceData, model) + c * sizeof(glm::vec4)));
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(kNormalLocation + c, 3, GL_FLOAT, GL_FALSE, stride,
                          Offset(base + offsetof(InstanceData, normal) + c * sizeof(glm::vec3)));
  glVertexAttribPointer(kColorLocation, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(InstanceData, color)));
  // Indices are 16-bit, matching Upload, so a mesh can address vertices 0 to 65535. The vertex
  // array stays bound afterwards.
  glDrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_SHORT, nullptr, count);
}

}  // namespace Engine
