#pragma once
// The part of the screen whose pixels can differ between two draw lists: the
// rectangles of interface items that changed, and the projected bounds, old
// and new, of meshes that changed. A renderer that still holds the first
// list's picture redraws only that part, scissored. No pixels are compared.
#include <glm/glm.hpp>

#include <functional>
#include <string_view>
#include <vector>

#include "engine/DrawList.h"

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

struct ScreenDamageInput {
  int width = 0, height = 0;
  // Width over height of a world text's image (0 when it cannot be drawn).
  std::function<float(std::string_view)> textAspect;
  // Where an interface item can put pixels, before its clip.
  std::function<glm::vec4(const UiDraw&)> uiBounds;
  // Render targets whose picture is drawn anew this frame.
  std::vector<bool> redrawnTargets;
};

// The boxes holding every pixel that may differ; the whole screen when the
// view or the light changed.
ScreenDamage FindScreenDamage(const DrawList& before, const DrawList& after, const ScreenDamageInput& input);

// The screen box a mesh can cover under `viewProjection`; the whole screen
// when part of it lies behind the camera.
ScreenBox MeshScreenBox(const MeshDraw& mesh, const glm::mat4& viewProjection, int width, int height, float textAspect);

}  // namespace Engine
