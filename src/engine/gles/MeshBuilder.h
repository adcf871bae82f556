#pragma once
// Procedural geometry for every MeshKind, built once on the CPU and uploaded
// by GlMesh. Unit sized and centred on the origin; triangles wind
// counter-clockwise seen from outside.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/draw/DrawList.h"

namespace Engine {

struct MeshVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

inline constexpr int kMeshKindCount = static_cast<int>(MeshKind::Text) + 1;

// How far the rounded edge of a BevelBox reaches in from each face.
inline constexpr float kBevelSize = 0.12f;

MeshData BuildMesh(MeshKind kind);
// Whether a kind has a coarse build (HasCoarse), and that build: a sphere or
// a cylinder of few triangles, for one a few pixels across. A software
// rasteriser's time grows with the triangles drawn (a thin cylinder's sides
// are slivers, each paid for row by row), and the look holds.
inline constexpr bool HasCoarse(MeshKind kind) { return kind == MeshKind::Sphere || kind == MeshKind::Cylinder; }
MeshData BuildCoarse(MeshKind kind);

}  // namespace Engine
