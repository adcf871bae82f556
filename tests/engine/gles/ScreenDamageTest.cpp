/*
 * Checks how two frames' draw lists are compared to find which parts of the screen and which
 * render targets must be drawn again. FindChanges gives a ScreenDamage, a small set of boxes, and
 * one flag per render target; most tests change a copy of a list and look at both or at the boxes
 * alone. Damage may cover more than what changed but never less, so input that cannot be placed is
 * expected to cost the whole screen. The last test checks the projected box of a single mesh.
 */
#include "engine/gles/ScreenDamage.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <optional>

#include "engine/gles/MeshBuilder.h"

namespace Engine {
namespace {

constexpr int kWidth = 400, kHeight = 800;

UiDraw PanelAt(float x, float y, float size = 20) {
  UiDraw item;
  item.rect = {x, y, size, size};
  return item;
}

// The held targets keep their default, which suits the lists passed here since they have no render
// targets.
ScreenDamage Between(const DrawList& before, const DrawList& after) {
  ChangeInput input;
  input.width = kWidth;
  input.height = kHeight;
  return FindChanges(&before, after, input).screen;
}

// The rectangle is x, y, width, height, and a single box must hold all of it; one covered by two
// boxes together counts as not inside.
bool Inside(const ScreenDamage& damage, const glm::vec4& r) {
  for (const ScreenBox& b : damage.Boxes())
    if (b.x0 <= r.x && b.y0 <= r.y && b.x1 >= r.x + r.z && b.y1 >= r.y + r.w) return true;
  return false;
}

TEST(ScreenDamage, CoversEveryChangeInAFewBoxesAndNothingWhenStill) {
  DrawList before;
  before.passes.emplace_back();
  // The panels alternate between x = 10 and x = 10 + 45 * 7 = 325 and step down by 95 to y = 675,
  // so all eight lie apart and fully on the 400 x 800 screen.
  for (int i = 0; i < 8; ++i) before.ui.push_back(PanelAt(10.0f + 45.0f * float(i % 2) * 7, 10.0f + 95.0f * float(i)));
  EXPECT_TRUE(Between(before, before).Empty());

  DrawList near = before;  // an item moved a few pixels: where it was and where it is make one box
  near.ui[0].rect.x += 5;
  // The panel covered x 10 to 30 and now covers 15 to 35, so the two places overlap.
  EXPECT_EQ(Between(before, near).Boxes().size(), 1u);

  DrawList far = before;  // every item changes, far apart: no more boxes than allowed, each change inside one
  for (UiDraw& item : far.ui) item.color = {0, 1, 0, 1};
  const ScreenDamage damage = Between(before, far);
  // The lower limit rules out the easy answer of one box around everything, and the upper one
  // forces eight separate changes to be merged.
  EXPECT_GE(damage.Boxes().size(), 2u);
  EXPECT_LE(damage.Boxes().size(), ScreenDamage::kMostBoxes);
  for (const UiDraw& item : far.ui) EXPECT_TRUE(Inside(damage, item.rect));
}

TEST(ScreenDamage, AMovedViewOrABadRectangleIsTheWholeScreen) {
  const ScreenBox whole{0, 0, kWidth, kHeight};
  DrawList before;
  before.passes.emplace_back();
  before.ui.push_back(PanelAt(10, 10));

  DrawList moved = before;
  // Column 3 of a view matrix is its translation, so this shifts everything the pass draws.
  moved.passes[0].view[3].x = 1.0f;
  EXPECT_EQ(Between(before, moved).Bounds(), whole);

  // None of these floats fits an int, and converting one that does not is undefined in C++, so
  // they have to be caught before becoming pixel positions.
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), 1e30f, -1e30f}) {
    DrawList broken = before;
    broken.ui[0].rect = {bad, 10, bad, 20};
    const ScreenDamage damage = Between(before, broken);
    // The panel's old place is still known and must be covered even though its new one makes no
    // sense.
    EXPECT_TRUE(Inside(damage, {10, 10, 20, 20})) << bad;
    for (const ScreenBox& b : damage.Boxes()) EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= kWidth && b.y1 <= kHeight);
  }

  // A mesh reaching behind the camera (w <= 0 under a perspective) can land anywhere.
  before.passes[0].projection[2][3] = -1.0f;
  // Copied after the projection was set, so the added mesh is the only difference and a changed
  // camera cannot be what damages the screen.
  DrawList behind = before;
  MeshDraw mesh;
  mesh.model[3] = {0, 0, 5, 1};
  behind.passes[0].meshes.push_back(mesh);
  EXPECT_EQ(Between(before, behind).Bounds(), whole);
}

// A target (id 7) drawn by the first pass and shown blurred over the whole
// screen; a label over it; the renderer holds the target's picture.
DrawList BlurredBackdrop() {
  DrawList list;
  list.renderTargets.push_back({kWidth, kHeight, 24, 7});
  CameraPass& pass = list.passes.emplace_back();
  // The pass and the backdrop name the target by its index in renderTargets, 0, and not by its id,
  // 7.
  pass.renderTarget = 0;
  pass.meshes.emplace_back();
  UiDraw backdrop;
  backdrop.kind = UiKind::Texture;
  backdrop.rect = {0, 0, kWidth, kHeight};
  backdrop.renderTarget = 0;
  backdrop.blur = 12.0f;
  list.ui.push_back(backdrop);
  list.ui.push_back(PanelAt(100, 100));
  return list;
}

// One edit to the backdrop scene and what should follow. The edit is a plain function pointer, so
// the lambdas passed for it cannot capture anything; held says whether the renderer still has the
// target's picture.
struct TargetCase {
  const char* name;
  void (*change)(DrawList&);
  bool held;
  bool redrawn;
};

class TargetChangeTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetChangeTest, ATargetIsDrawnAnewOnlyWhenWhatItShowsChanged) {
  const DrawList before = BlurredBackdrop();
  DrawList after = before;
  GetParam().change(after);
  ChangeInput input;
  input.width = kWidth;
  input.height = kHeight;
  // One flag per entry of renderTargets, in the same order.
  input.heldTargets = {GetParam().held};
  const FrameChanges changes = FindChanges(&before, after, input);
  ASSERT_EQ(changes.redrawnTargets.size(), 1u);
  EXPECT_EQ(changes.redrawnTargets[0], GetParam().redrawn);
  // The item showing a redrawn target is redrawn with it: here, the whole screen.
  EXPECT_EQ(changes.screen.Bounds() == (ScreenBox{0, 0, kWidth, kHeight}), GetParam().redrawn);
}

// A new id at the same index counts as another texture, whose picture has yet to be drawn. With no
// edit at all, a target that is not held must still be drawn. The case names become part of the
// test names, where gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Backdrop, TargetChangeTest,
    ::testing::Values(TargetCase{"LabelOverIt",
                                 [](DrawList& l) {
                                   // The label is drawn on the screen and not into the target, so
                                   // the blurred picture stays good and only the label's own area
                                   // is damaged.
                                   l.ui[1].color = {1, 0, 0, 1};
                                 },
                                 true, false},
                      TargetCase{"MeshUnderIt", [](DrawList& l) { l.passes[0].meshes[0].model[3].x = 1; }, true, true},
                      TargetCase{"Light", [](DrawList& l) { l.lightIntensity = 0.3f; }, true, true},
                      TargetCase{"NewTexture", [](DrawList& l) { l.renderTargets[0].id = 8; }, true, true},
                      TargetCase{"PictureNotHeld", [](DrawList&) {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenDamage, WithoutAHeldPictureEverythingIsDrawn) {
  ChangeInput input;
  input.width = kWidth;
  input.height = kHeight;
  input.heldTargets = {true};
  // With no previous list there is nothing to compare with, so even a target marked as held is
  // drawn again.
  const FrameChanges changes = FindChanges(nullptr, BlurredBackdrop(), input);
  EXPECT_EQ(changes.screen.Bounds(), (ScreenBox{0, 0, kWidth, kHeight}));
  EXPECT_EQ(changes.redrawnTargets, std::vector<bool>{true});
}

// Every vertex of a mesh, projected, lands inside its box; a sphere's box is
// the same however it is turned, and smaller than its turned cube's.
TEST(ScreenDamage, AMeshsBoxHoldsAllItsPixelsAndATurningSphereKeepsItsOwn) {
  const glm::mat4 viewProjection = glm::perspective(0.9f, float(kWidth) / float(kHeight), 0.3f, 100.0f) *
                                   glm::lookAt(glm::vec3(0, 6, 4), glm::vec3(0), glm::vec3(0, 1, 0));
  auto contains = [&](const ScreenBox& box, const MeshDraw& draw) {
    for (const MeshVertex& v : BuildMesh(draw.mesh).vertices) {
      const glm::vec4 clip = viewProjection * draw.model * glm::vec4(v.position, 1.0f);
      // Maps clip space from -1..1 to 0..width and 0..height. Dividing by w is sound only in front
      // of the camera, where all the meshes of this test lie.
      const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight);
      if (pixel.x < float(box.x0) || pixel.x > float(box.x1) || pixel.y < float(box.y0) || pixel.y > float(box.y1))
        return false;
    }
    return true;
  };
  std::optional<ScreenBox> sphereBox;
  for (float angle : {0.0f, 0.4f, 0.785f, 1.3f, 2.2f}) {
    for (MeshKind kind : {MeshKind::Sphere, MeshKind::Box, MeshKind::Cylinder}) {
      MeshDraw draw;
      draw.mesh = kind;
      // The scale is applied before the turning and squashes the sphere to half its width in Y.
      // Its exact outline would therefore change as it turns, so the equality below needs a box
      // built from something turning leaves alone, such as its widest scale.
      draw.model = glm::rotate(glm::rotate(glm::translate(glm::mat4(1.0f), {0.7f, 1.0f, -0.5f}), angle, {0, 1, 0}),
                               angle * 0.7f, {1, 0, 0}) *
                   glm::scale(glm::mat4(1.0f), {1.2f, 0.6f, 1.2f});
      const ScreenBox box = MeshScreenBox(draw, viewProjection, kWidth, kHeight, 1.0f);
      EXPECT_TRUE(contains(box, draw)) << int(kind) << " turned " << angle;
      if (kind != MeshKind::Sphere) continue;
      if (!sphereBox) sphereBox = box;
      EXPECT_EQ(box, *sphereBox) << "turned " << angle;
      draw.mesh = MeshKind::Box;
      const ScreenBox cube = MeshScreenBox(draw, viewProjection, kWidth, kHeight, 1.0f);
      // The comparison is exact because the angle comes from the same literal. It is about 45
      // degrees, where a turned cube shows its diagonal, about 1.41 times its side, and so is
      // clearly wider than the sphere.
      if (angle == 0.785f) {
        EXPECT_LT(box.x1 - box.x0, cube.x1 - cube.x0);
      }
    }
  }
}

}  // namespace
}  // namespace Engine
