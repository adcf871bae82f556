/*
 * Checks the geometry BuildMesh makes for each mesh kind: whole triangles with valid indices, unit
 * normals, a size of at most half a unit from the centre, and outward winding for the convex
 * solids. The later tests pin details of single kinds, such as the rounding of the bevel box and
 * which way up a text's image lies. Each test builds its meshes anew and shares only the lists of
 * kinds.
 */
#include "engine/gles/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Engine {
namespace {

constexpr MeshKind kAllKinds[] = {MeshKind::Box,  MeshKind::BevelBox, MeshKind::Cylinder, MeshKind::Sphere,
                                  MeshKind::Cone, MeshKind::Quad,     MeshKind::Torus,    MeshKind::Text};
// The outward test needs a convex solid around the origin. A torus has an inner side facing its
// centre, and a flat quad through the origin has no outside.
constexpr MeshKind kConvexKinds[] = {MeshKind::Box, MeshKind::BevelBox, MeshKind::Cylinder, MeshKind::Sphere,
                                     MeshKind::Cone};

TEST(MeshBuilder, EveryKindIsUnitSizedIndexedGeometryWithUnitNormals) {
  for (MeshKind kind : kAllKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    MeshData mesh = BuildMesh(kind);
    ASSERT_FALSE(mesh.vertices.empty());
    ASSERT_FALSE(mesh.indices.empty());
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    for (uint16_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(v.position[axis]), 0.5f + 1e-5f);
    }
  }
}

TEST(MeshBuilder, SolidsFaceOutwardSoBackFaceCullingKeepsTheirSurface) {
  for (MeshKind kind : kConvexKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    MeshData mesh = BuildMesh(kind);
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const glm::vec3 a = mesh.vertices[mesh.indices[t]].position;
      const glm::vec3 b = mesh.vertices[mesh.indices[t + 1]].position;
      const glm::vec3 c = mesh.vertices[mesh.indices[t + 2]].position;
      // This cross product points towards a viewer who sees a, b, c run counter-clockwise, which
      // is the front side by OpenGL's default.
      glm::vec3 face = glm::cross(b - a, c - a);
      // A triangle without area, as can occur where a round mesh closes to a point, has no
      // direction to test.
      if (glm::length(face) < 1e-9f) continue;
      // With the origin inside a convex solid, the triangle's centre also serves as the outward
      // direction.
      ASSERT_GT(glm::dot(face, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3 << " winds inwards";
    }
    for (const MeshVertex& v : mesh.vertices) ASSERT_GT(glm::dot(v.normal, v.position), 0.0f);
  }
}

TEST(MeshBuilder, BoxLikeMeshesSpanTheWholeUnitCube) {
  for (MeshKind kind : {MeshKind::Box, MeshKind::BevelBox, MeshKind::Cylinder, MeshKind::Sphere}) {
    MeshData mesh = BuildMesh(kind);
    // The starting bounds are swapped beyond the half-unit range, so the first vertex replaces
    // both.
    glm::vec3 lo(1.0f), hi(-1.0f);
    for (const MeshVertex& v : mesh.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    EXPECT_NEAR(lo.y, -0.5f, 1e-4f);
    EXPECT_NEAR(hi.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-3f);
  }
}

TEST(MeshBuilder, BevelBoxHasRoundedCornersAndFlatFaces) {
  MeshData mesh = BuildMesh(MeshKind::BevelBox);
  float corner = 0.0f;
  int flatTop = 0;
  for (const MeshVertex& v : mesh.vertices) {
    // The sum x + y + z is largest at the corner along the cube's diagonal, so its maximum finds
    // that corner without knowing the vertex order.
    corner = std::max(corner, v.position.x + v.position.y + v.position.z);
    if (v.position.y > 0.4999f && v.normal.y > 0.9999f) ++flatTop;
  }
  const float inner = 0.5f - kBevelSize;
  // The rounding is a sphere of radius kBevelSize centred at inner on each axis. Its point on the
  // diagonal adds kBevelSize / sqrt(3) per axis, so kBevelSize * sqrt(3) to the sum; a sharp
  // corner would give 1.5.
  EXPECT_NEAR(corner, 3.0f * inner + kBevelSize * std::sqrt(3.0f), 1e-4f);
  EXPECT_LT(corner, 1.5f - 0.05f);
  EXPECT_GE(flatTop, 4);
}

TEST(MeshBuilder, TextQuadPutsTheTopOfTheImageTowardsMinusZ) {
  MeshData mesh = BuildMesh(MeshKind::Text);
  for (const MeshVertex& v : mesh.vertices) {
    EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
    // A vertex at z = -0.5 gets v = 0, the image's top row, and one at z = 0.5 gets v = 1.
    EXPECT_FLOAT_EQ(v.uv.y, v.position.z + 0.5f);
    EXPECT_FLOAT_EQ(v.uv.x, v.position.x + 0.5f);
  }
  const auto& p = mesh.vertices;
  glm::vec3 face = glm::cross(p[mesh.indices[1]].position - p[mesh.indices[0]].position,
                              p[mesh.indices[2]].position - p[mesh.indices[0]].position);
  EXPECT_GT(face.y, 0.0f);
}

}  // namespace
}  // namespace Engine
