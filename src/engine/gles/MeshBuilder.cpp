/*
 * Computes the vertices and indices of each mesh kind from formulas. BuildMesh and BuildCoarse
 * pick a shape function, which fills a local MeshData through a Builder and returns it. Vertices
 * go in before the triangles that use them, since Triangle reads the stored positions and normals
 * to settle its winding. A position is stored more than once where its normal or texture
 * coordinate has to jump, as at a box's edges or a cylinder's seam.
 */
#include "engine/gles/MeshBuilder.h"

#include <array>
#include <cmath>

namespace Engine {
namespace {

constexpr float kPi = 3.14159265358979f;

class Builder {
 public:
  explicit Builder(MeshData& mesh) : mesh_(mesh) {}

  // Normalises the normal, so a caller may pass a plain slope such as the cone's, but not a zero
  // vector. The returned index has 16 bits, which limits a mesh to 65536 vertices; the largest
  // here, the torus, has 41 * 17 = 697.
  uint16_t Vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    mesh_.vertices.push_back({position, glm::normalize(normal), uv});
    return static_cast<uint16_t>(mesh_.vertices.size() - 1);
  }

  // Adds a triangle, turning it so that it faces the way its normals point.
  void Triangle(uint16_t a, uint16_t b, uint16_t c) {
    const auto& va = mesh_.vertices[a];
    const auto& vb = mesh_.vertices[b];
    const auto& vc = mesh_.vertices[c];
    glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    // The sum of the three normals marks the outward side even where they differ, so callers need
    // not care which way round they pass the corners.
    if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  void QuadFace(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  // A grid of rows x columns vertices already pushed from `first`, row-major.
  void Grid(uint16_t first, int rows, int columns) {
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c + 1 < columns; ++c) {
        // QuadFace needs its corners in order round the rim. With first 0 and 2 columns the quad
        // is 0, 1, 3, 2, not 0, 1, 2, 3.
        auto at = [&](int rr, int cc) { return static_cast<uint16_t>(first + rr * columns + cc); };
        QuadFace(at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c));
      }
  }

 private:
  MeshData& mesh_;
};

struct Face {
  glm::vec3 normal, u, v;
};

// In each row u cross v gives the normal, so seen from outside u runs right and v up, and a
// texture is not mirrored.
constexpr std::array<Face, 6> kFaces{{
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
}};

MeshData BuildBox() {
  MeshData mesh;
  Builder b(mesh);
  for (const Face& f : kFaces) {
    uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
    for (float sv : {-0.5f, 0.5f})
      for (float su : {-0.5f, 0.5f}) b.Vertex(f.normal * 0.5f + f.u * su + f.v * sv, f.normal, {su + 0.5f, 0.5f - sv});
    b.Grid(first, 2, 2);
  }
  return mesh;
}

// A box whose edges and corners are rounded with radius kBevelSize. Each face
// is a grid whose outer rows bend round the edge, so the shading stays smooth.
MeshData BuildBevelBox() {
  const float inner = 0.5f - kBevelSize;
  std::vector<float> samples;
  constexpr int kSteps = 1;  // per rounded edge, on each side of the 45° seam
  // The tangent spaces the samples by equal angles round the edge. With one step tan 45° is 1, and
  // the samples are -0.5, -0.38, 0.38 and 0.5.
  for (int i = kSteps; i >= 1; --i) samples.push_back(-inner - kBevelSize * std::tan(kPi * 0.25f * i / kSteps));
  samples.push_back(-inner);
  samples.push_back(inner);
  for (int i = 1; i <= kSteps; ++i) samples.push_back(inner + kBevelSize * std::tan(kPi * 0.25f * i / kSteps));

  MeshData mesh;
  Builder b(mesh);
  const int n = static_cast<int>(samples.size());
  for (const Face& f : kFaces) {
    uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        glm::vec3 onCube = f.normal * 0.5f + f.u * samples[c] + f.v * samples[r];
        // The nearest point of the inner box is the centre of the rounding. The difference is
        // never zero, as it keeps kBevelSize along the face normal. At a corner, 0.5 on each axis,
        // core is 0.38 and the vertex lands near 0.449. Neighbouring faces reach the same point
        // and normal there, which closes the seam.
        glm::vec3 core = glm::clamp(onCube, glm::vec3(-inner), glm::vec3(inner));
        glm::vec3 normal = glm::normalize(onCube - core);
        glm::vec2 uv{samples[c] + 0.5f, 0.5f - samples[r]};
        b.Vertex(core + normal * kBevelSize, normal, uv);
      }
    b.Grid(first, n, n);
  }
  return mesh;
}

MeshData BuildCylinder(int kSegments) {
  MeshData mesh;
  Builder b(mesh);
  uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
  // The side has one column more than segments: the last repeats the first position with u = 1, or
  // the closing strip would run the texture backwards from near 1 to 0.
  for (float y : {-0.5f, 0.5f})
    for (int i = 0; i <= kSegments; ++i) {
      float a = 2.0f * kPi * i / kSegments;
      glm::vec3 dir{std::cos(a), 0.0f, std::sin(a)};
      b.Vertex(dir * 0.5f + glm::vec3(0, y, 0), dir, {float(i) / kSegments, 0.5f - y});
    }
  b.Grid(first, 2, kSegments + 1);
  for (float y : {-0.5f, 0.5f}) {
    glm::vec3 normal{0.0f, y > 0 ? 1.0f : -1.0f, 0.0f};
    uint16_t centre = b.Vertex({0, y, 0}, normal, {0.5f, 0.5f});
    uint16_t ring = static_cast<uint16_t>(mesh.vertices.size());
    for (int i = 0; i < kSegments; ++i) {
      float a = 2.0f * kPi * i / kSegments;
      b.Vertex({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, normal,
               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // The cap's ring repeats no vertex, so the modulo closes it: with 32 segments, i = 31 joins
    // ring vertices 31 and 0.
    for (int i = 0; i < kSegments; ++i)
      b.Triangle(centre, static_cast<uint16_t>(ring + i), static_cast<uint16_t>(ring + (i + 1) % kSegments));
  }
  return mesh;
}

MeshData BuildSphere(int kSlices, int kStacks) {
  MeshData mesh;
  Builder b(mesh);
  for (int s = 0; s <= kStacks; ++s) {
    float polar = kPi * s / kStacks;
    for (int i = 0; i <= kSlices; ++i) {
      float a = 2.0f * kPi * i / kSlices;
      glm::vec3 dir{std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a)};
      b.Vertex(dir * 0.5f, dir, {float(i) / kSlices, float(s) / kStacks});
    }
  }
  // Degenerate triangles at the poles are skipped.
  for (int s = 0; s < kStacks; ++s)
    for (int i = 0; i < kSlices; ++i) {
      auto at = [&](int ss, int ii) { return static_cast<uint16_t>(ss * (kSlices + 1) + ii); };
      // In the first row vertices i and i + 1 both sit on the pole, and in the last row the two
      // below them do, so each of those rows keeps one triangle per slice.
      if (s != 0) b.Triangle(at(s, i), at(s, i + 1), at(s + 1, i + 1));
      if (s != kStacks - 1) b.Triangle(at(s, i), at(s + 1, i + 1), at(s + 1, i));
    }
  return mesh;
}

MeshData BuildCone() {
  constexpr int kSegments = 32;
  MeshData mesh;
  Builder b(mesh);
  // Side: the slope normal of a cone with radius 0.5 and height 1 is (cos, 0.5, sin).
  for (int i = 0; i < kSegments; ++i) {
    float a0 = 2.0f * kPi * i / kSegments, a1 = 2.0f * kPi * (i + 1) / kSegments;
    float am = 0.5f * (a0 + a1);
    // Each segment has its own apex, as no single normal suits the whole tip; this one points
    // along the middle of the segment.
    uint16_t apex = b.Vertex({0, 0.5f, 0}, {std::cos(am), 0.5f, std::sin(am)}, {0.5f, 0.0f});
    uint16_t p0 = b.Vertex({0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)}, {std::cos(a0), 0.5f, std::sin(a0)},
                           {float(i) / kSegments, 1.0f});
    uint16_t p1 = b.Vertex({0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)}, {std::cos(a1), 0.5f, std::sin(a1)},
                           {float(i + 1) / kSegments, 1.0f});
    b.Triangle(apex, p0, p1);
  }
  uint16_t centre = b.Vertex({0, -0.5f, 0}, {0, -1, 0}, {0.5f, 0.5f});
  uint16_t ring = static_cast<uint16_t>(mesh.vertices.size());
  for (int i = 0; i < kSegments; ++i) {
    float a = 2.0f * kPi * i / kSegments;
    b.Vertex({0.5f * std::cos(a), -0.5f, 0.5f * std::sin(a)}, {0, -1, 0},
             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int i = 0; i < kSegments; ++i)
    b.Triangle(centre, static_cast<uint16_t>(ring + i), static_cast<uint16_t>(ring + (i + 1) % kSegments));
  return mesh;
}

// Texture row 0 (the top of a text image) lies at -z, so text reads upright
// for a camera above the board looking towards -z.
MeshData BuildQuad() {
  MeshData mesh;
  Builder b(mesh);
  uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
  for (float z : {-0.5f, 0.5f})
    for (float x : {-0.5f, 0.5f}) b.Vertex({x, 0, z}, {0, 1, 0}, {x + 0.5f, z + 0.5f});
  // In grid order the first triangle's cross product points to -y, against the normals, so
  // Triangle swaps two corners and the quad faces up.
  b.Grid(first, 2, 2);
  return mesh;
}

MeshData BuildTorus() {
  constexpr int kMajor = 40, kMinor = 16;
  // The radii add up to 0.5, which keeps the ring within the unit size; it is 0.25 high.
  constexpr float kRingRadius = 0.375f, kTubeRadius = 0.125f;
  MeshData mesh;
  Builder b(mesh);
  for (int i = 0; i <= kMajor; ++i) {
    float a = 2.0f * kPi * i / kMajor;
    glm::vec3 centre{kRingRadius * std::cos(a), 0.0f, kRingRadius * std::sin(a)};
    glm::vec3 out{std::cos(a), 0.0f, std::sin(a)};
    for (int j = 0; j <= kMinor; ++j) {
      float t = 2.0f * kPi * j / kMinor;
      glm::vec3 normal = out * std::cos(t) + glm::vec3(0, 1, 0) * std::sin(t);
      b.Vertex(centre + normal * kTubeRadius, normal, {float(i) / kMajor, float(j) / kMinor});
    }
  }
  b.Grid(0, kMajor + 1, kMinor + 1);
  return mesh;
}

}  // namespace

MeshData BuildMesh(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box: return BuildBox();
    case MeshKind::BevelBox: return BuildBevelBox();
    case MeshKind::Cylinder: return BuildCylinder(32);
    case MeshKind::Sphere: return BuildSphere(32, 16);
    case MeshKind::Cone: return BuildCone();
    case MeshKind::Quad:
    case MeshKind::Text: return BuildQuad();
    case MeshKind::Torus: return BuildTorus();
  }
  return BuildBox();
}

// The sphere drops from 960 triangles to 120, the cylinder from 128 to 48. The kinds singled out
// here must match HasCoarse, which decides what the renderer uploads as coarse.
MeshData BuildCoarse(MeshKind kind) {
  if (kind == MeshKind::Sphere) return BuildSphere(12, 6);
  if (kind == MeshKind::Cylinder) return BuildCylinder(12);
  return BuildMesh(kind);
}

}  // namespace Engine
