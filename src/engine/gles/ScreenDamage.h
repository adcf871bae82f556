#pragma once
// The part of the picture that differs between two draw lists: the targets
// to draw anew, the rectangles of interface items that changed, and the
// projected bounds, old and new, of meshes that changed. A renderer that
// still holds the first list's picture redraws only that part, scissored.
// No pixels are compared.
#include <glm/glm.hpp>

#include <functional>
#include <string_view>
#include <vector>

#include "engine/draw/DrawList.h"

namespace Engine {

// Pixels, origin bottom-left; x0,y0 inclusive, x1,y1 exclusive.
struct ScreenBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  void Add(const ScreenBox& other);
  bool Overlaps(const ScreenBox& other) const;
  friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// A few boxes: changes far apart (a turning mine and a pulsing label) are
// not joined into one box that also covers the still space between them.
class ScreenDamage {
 public:
  static constexpr size_t kMostBoxes = 4;
  void Add(const ScreenBox& box);
  void Clear() { boxes_.clear(); }
  const std::vector<ScreenBox>& Boxes() const { return boxes_; }
  bool Empty() const { return boxes_.empty(); }
  // The one box round them all.
  ScreenBox Bounds() const;

 private:
  std::vector<ScreenBox> boxes_;
};

// What the renderer must draw anew to turn the picture it holds (the draw
// list it drew last) into the next draw list's: decided here once, for the
// render targets and for the screen. The rules of a frame, together:
// - A target is drawn anew when its pass (view, clear colour, meshes) or the
//   light changed, or the renderer no longer holds its picture; every item
//   showing the target changes with it.
// - The screen is drawn whole when its view, the light or its passes changed;
//   otherwise only the boxes of changed items and of changed meshes, where
//   they were and where they are.
// - An item shows a target through a material's "_CameraOpaqueTexture"; a
//   target shown only through a strong blur is drawn at a quarter of its size
//   each way (GlRenderer::Reduction).
// - An opaque full-screen item hides everything before it: the gatherer
//   leaves that out of the list (BuildDrawList), so it is never compared.
// - The picture is kept either in the default framebuffer itself (a
//   preserved drawing buffer, a sub-buffer copy) or in a canvas target copied
//   to the screen each frame (GlRenderer::Render).
struct ChangeInput {
  int width = 0, height = 0;
  // Width over height of a world text's image (0 when it cannot be drawn).
  std::function<float(std::string_view)> textAspect;
  // Where an interface item can put pixels, before its clip.
  std::function<glm::vec4(const UiDraw&)> uiBounds;
  // Per target of the next list: the renderer still holds the picture it drew for it.
  std::vector<bool> heldTargets;
};

struct FrameChanges {
  ScreenDamage screen;
  std::vector<bool> redrawnTargets;  // per target of the next list
};

// `before` is null when the renderer holds no picture of the screen.
FrameChanges FindChanges(const DrawList* before, const DrawList& after, const ChangeInput& input);

// The screen box a mesh can cover under `viewProjection`; the whole screen
// when part of it lies behind the camera.
ScreenBox MeshScreenBox(const MeshDraw& mesh, const glm::mat4& viewProjection, int width, int height, float textAspect);

}  // namespace Engine
