/*
 * Checks how a flat list of mesh draws becomes instanced batches: which draws share a batch, what
 * order the batches come in, and what each instance carries. Each test makes its MeshDraw values,
 * mostly through Draw, hands them to Build with a function giving a text's aspect, and reads
 * Batches and Instances back. A batch is a range, first and count, into the instance array, so the
 * two results have to be read together. Tests about distance or size on screen also pass a
 * view-projection matrix, while the others leave it out.
 */
#include "engine/gles/MeshBatcher.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <set>

#include "DemoScene.h"

namespace Engine {
namespace {

// The model matrix keeps MeshDraw's default, so tests about placement or scale set it afterwards.
// The alpha in color matters: a Lit box with alpha 0.5 is expected in the blended layer, not the
// opaque one.
MeshDraw Draw(MeshKind mesh, Shading shading, glm::vec4 color = glm::vec4(1), std::string text = {}) {
  MeshDraw d;
  d.mesh = mesh;
  d.shading = shading;
  d.color = color;
  d.text = std::move(text);
  return d;
}

// A positive aspect marks a text as drawable; zero would make the batcher drop the draw.
float AspectTwo(std::string_view) { return 2.0f; }

TEST(MeshBatcher, ABoardOfFifteenHundredDrawsBecomesOneBatchPerKind) {
  std::vector<MeshDraw> draws;
  for (int i = 0; i < 1500; ++i) {
    // The kinds are interleaved, so merging only neighbouring draws would not be enough: 600 bevel
    // boxes, 300 texts, 300 spheres and 300 cylinders have to be gathered from all over the list.
    switch (i % 5) {
      case 0:
      case 1: draws.push_back(Draw(MeshKind::BevelBox, Shading::Lit)); break;
      // Here i runs 2, 7, 12, 17 and so on, which modulo 8 reaches every remainder, so the labels
      // are "1" to "8".
      case 2: draws.push_back(Draw(MeshKind::Text, Shading::Unlit, glm::vec4(1), std::to_string(1 + i % 8))); break;
      case 3: draws.push_back(Draw(MeshKind::Sphere, Shading::Emissive, glm::vec4(1, 0.5f, 0, 0.5f))); break;
      case 4: draws.push_back(Draw(MeshKind::Cylinder, Shading::Lit)); break;
    }
  }
  MeshBatcher batcher;
  batcher.Build(draws, AspectTwo);
  std::set<std::string> texts;
  for (const auto& d : draws)
    if (d.mesh == MeshKind::Text) texts.insert(d.text);
  // One batch each for bevel boxes, spheres and cylinders, plus one per distinct string because a
  // batch carries a single text: 3 + 8 = 11.
  EXPECT_EQ(batcher.Batches().size(), 3 + texts.size());
  EXPECT_EQ(batcher.Instances().size(), draws.size());
  int covered = 0;
  for (const MeshBatch& b : batcher.Batches()) {
    EXPECT_EQ(b.first, covered) << "batches tile the instance buffer in order";
    covered += b.count;
  }
  EXPECT_EQ(covered, 1500);
}

TEST(MeshBatcher, OpaqueBatchesComeFirstThenBlendedThenAdditive) {
  // Submitted almost backwards, with the additive draw first and the opaque ones last, so passing
  // the list through unsorted fails.
  std::vector<MeshDraw> draws{
      Draw(MeshKind::Sphere, Shading::Emissive),
      Draw(MeshKind::Box, Shading::Lit, {1, 1, 1, 0.5f}),
      Draw(MeshKind::Text, Shading::Lit, glm::vec4(1), "7"),
      Draw(MeshKind::Box, Shading::Lit),
      Draw(MeshKind::Cone, Shading::Unlit),
  };
  MeshBatcher batcher;
  batcher.Build(draws, AspectTwo);
  std::vector<BatchLayer> layers;
  for (const auto& b : batcher.Batches()) layers.push_back(b.layer);
  // The text has alpha 1 and is still blended, and the emissive sphere is additive whatever its
  // alpha of 1 suggests.
  EXPECT_EQ(layers, (std::vector<BatchLayer>{BatchLayer::Opaque, BatchLayer::Opaque, BatchLayer::Blended,
                                             BatchLayer::Blended, BatchLayer::Additive}));
  // Both opaque draws sit at the same default place and no view is given, so only submission order
  // can put the box before the cone.
  EXPECT_EQ(batcher.Batches().front().mesh, MeshKind::Box) << "first appearance decides order within a layer";
}

TEST(MeshBatcher, OpaqueBatchesGoNearestFirstWhileBlendedOnesKeepTheirOrder) {
  // The camera looks straight down from height 10, so a mesh at height h is 10 - h away. The up
  // vector is -Z because Y would be parallel to the line of sight and leave lookAt without a side
  // direction.
  const glm::mat4 viewProjection =
      glm::perspective(1.0f, 1.0f, 0.1f, 100.0f) * glm::lookAt(glm::vec3(0, 10, 0), glm::vec3(0), glm::vec3(0, 0, -1));
  auto at = [](MeshDraw d, float height) {
    d.model = glm::translate(glm::mat4(1.0f), {0, height, 0});
    return d;
  };
  const std::vector<MeshDraw> draws{
      at(Draw(MeshKind::Box, Shading::Lit), 0.0f),     // the table, far below
      at(Draw(MeshKind::Box, Shading::Lit), 1.0f),     // a tile on it: the box batch comes as near as this
      at(Draw(MeshKind::Sphere, Shading::Lit), 5.0f),  // a mine hovering nearest of all
      at(Draw(MeshKind::Cone, Shading::Lit), 0.5f),
      at(Draw(MeshKind::Box, Shading::Lit, {1, 1, 1, 0.5f}), 0.0f),
      at(Draw(MeshKind::Sphere, Shading::Lit, {1, 1, 1, 0.5f}), 6.0f),
  };
  MeshBatcher batcher;
  batcher.Build(draws, AspectTwo, viewProjection);
  std::vector<std::pair<MeshKind, BatchLayer>> order;
  for (const auto& b : batcher.Batches()) order.emplace_back(b.mesh, b.layer);
  // The opaque sphere is 5 away, the cone 9.5, and the boxes 10 and 9, so the boxes pass the cone
  // only if a batch counts by its nearest instance. The blended sphere, 4 away, stays behind the
  // blended box, 10 away, since the result of blending depends on draw order.
  EXPECT_EQ(order, (std::vector<std::pair<MeshKind, BatchLayer>>{{MeshKind::Sphere, BatchLayer::Opaque},
                                                                 {MeshKind::Box, BatchLayer::Opaque},
                                                                 {MeshKind::Cone, BatchLayer::Opaque},
                                                                 {MeshKind::Box, BatchLayer::Blended},
                                                                 {MeshKind::Sphere, BatchLayer::Blended}}));
}

TEST(MeshBatcher, OnlySpheresAndCylindersThinOnScreenAreDrawnCoarse) {
  // Half the screen's height spans 1 unit at the origin.
  const glm::mat4 viewProjection = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f);
  // The view is 2 units high, so a unit mesh scaled by 0.04 covers 2% of the height and one scaled
  // by 0.2 covers 10%; the limit for coarse lies between them. The box is thinner than either and
  // still keeps its full mesh.
  struct Case {
    MeshKind mesh;
    glm::vec3 scale;
    bool coarse;
  } cases[] = {
      {MeshKind::Sphere, {0.04f, 0.04f, 0.04f}, true},
      {MeshKind::Sphere, {0.04f, 0.2f, 0.04f}, false},   // stretched: its widest way counts
      {MeshKind::Cylinder, {0.04f, 3.0f, 0.04f}, true},  // a long thin spike: its length does not count
      {MeshKind::Cylinder, {0.2f, 0.04f, 0.2f}, false},
      {MeshKind::Box, {0.01f, 0.01f, 0.01f}, false},
  };
  for (const Case& c : cases) {
    MeshDraw draw = Draw(c.mesh, Shading::Lit);
    draw.model = glm::scale(glm::mat4(1.0f), c.scale);
    MeshBatcher batcher;
    // Each case is built alone, so its flag cannot be swayed by another instance in the same
    // batch.
    batcher.Build({draw}, AspectTwo, viewProjection);
    ASSERT_EQ(batcher.Batches().size(), 1u);
    EXPECT_EQ(batcher.Batches()[0].coarse, c.coarse) << int(c.mesh) << " scaled " << c.scale.x << "," << c.scale.y;
  }
}

TEST(MeshBatcher, KeepsSubmissionOrderInsideABatch) {
  std::vector<MeshDraw> draws;
  for (int i = 0; i < 10; ++i) {
    // The loop index travels in a colour channel as a marker, so an instance's place in the
    // submission can be read back after batching.
    draws.push_back(Draw(MeshKind::Box, Shading::Lit, {float(i), 0, 0, 1}));
    draws.push_back(Draw(MeshKind::Sphere, Shading::Lit, {0, float(i), 0, 1}));
  }
  MeshBatcher batcher;
  batcher.Build(draws, AspectTwo);
  ASSERT_EQ(batcher.Batches().size(), 2u);
  // A box was submitted first, so the boxes are batch 0. Had the spheres come first, their red of
  // 0 would fail the check from i = 1.
  const MeshBatch& boxes = batcher.Batches()[0];
  for (int i = 0; i < boxes.count; ++i) EXPECT_EQ(batcher.Instances()[size_t(boxes.first + i)].color.r, float(i));
}

TEST(MeshBatcher, TextIsWidenedByItsAspectAndSkippedWhenItCannotBeDrawn) {
  std::vector<MeshDraw> draws{Draw(MeshKind::Text, Shading::Unlit, glm::vec4(1), "12"),
                              Draw(MeshKind::Text, Shading::Unlit, glm::vec4(1), "no font"),
                              Draw(MeshKind::Text, Shading::Unlit, glm::vec4(1), "")};
  MeshBatcher batcher;
  // Only "12" gets a positive aspect; the other two get zero and must leave neither a batch nor an
  // instance.
  batcher.Build(draws, [](std::string_view s) { return s == "12" ? 1.5f : 0.0f; });
  ASSERT_EQ(batcher.Batches().size(), 1u);
  EXPECT_EQ(batcher.Batches()[0].text, "12");
  // glm matrices are indexed by column, so [0][0] is the X scale and [2][2] the Z scale. The text
  // quad lies in the XZ plane with its height along Z, so only X may be stretched.
  EXPECT_FLOAT_EQ(batcher.Instances()[0].model[0][0], 1.5f);
  EXPECT_FLOAT_EQ(batcher.Instances()[0].model[2][2], 1.0f);
}

TEST(MeshBatcher, NormalMatrixUndoesNonUniformScaleAndSurvivesZeroScale) {
  MeshDraw squashed = Draw(MeshKind::BevelBox, Shading::Lit);
  squashed.model = glm::scale(glm::rotate(glm::mat4(1), 0.7f, {0, 1, 0}), {0.9f, 0.3f, 0.9f});
  MeshDraw flat = Draw(MeshKind::Box, Shading::Lit);
  // A Y scale of zero makes the matrix singular, and a plain inverse would divide by a zero
  // determinant and give infinities or NaN.
  flat.model = glm::scale(glm::mat4(1), {1, 0, 1});
  MeshBatcher batcher;
  batcher.Build({squashed, flat}, AspectTwo);
  // Under uneven scale a normal needs the inverse transpose: with Y scaled by 0.3, its Y part must
  // grow by 1 / 0.3, about 3.33, where the model matrix would shrink it. Comparing without
  // normalising pins the length as well.
  const glm::mat3 expected = glm::inverseTranspose(glm::mat3(squashed.model));
  const glm::mat3& got = batcher.Instances()[0].normal;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(got[c][r], expected[c][r], 1e-5f);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(std::isfinite(batcher.Instances()[1].normal[c][r]));
}

TEST(MeshBatcher, DemoBoardsNeedOnlyAFewBatchesWhateverTheirSize) {
  // The boards grow from 7 x 11 = 77 to 20 x 30 = 600 cells while the limit of 30 batches stays,
  // so a batch count that follows the number of cells fails here.
  for (auto [columns, rows] : {std::pair{7, 11}, std::pair{11, 17}, std::pair{20, 30}}) {
    RenderDemo::DemoOptions options;
    options.columns = columns;
    options.rows = rows;
    options.dialog = false;
    DrawList list;
    RenderDemo::BuildDemoScene(options, 540, 960, 0.0f, list);
    MeshBatcher batcher;
    // back() needs the scene to have added at least one pass; only the last pass's meshes are
    // counted.
    batcher.Build(list.passes.back().meshes, AspectTwo);
    EXPECT_LE(batcher.Batches().size(), 30u) << columns << "x" << rows;
  }
}

}  // namespace
}  // namespace Engine
