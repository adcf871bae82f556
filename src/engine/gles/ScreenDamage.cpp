#include "engine/gles/ScreenDamage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Engine {
namespace {

// Anti-aliased rims and rounding reach a pixel or so past the exact bounds.
constexpr int kMargin = 2;

ScreenBox WholeScreen(int width, int height) { return {0, 0, width, height}; }

ScreenBox FromRect(glm::vec4 r, int width, int height) {
  // A rectangle that is not a number covers everything it might.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w))
    return WholeScreen(width, height);
  // Clamped while still floats: far off-screen values would overflow an int.
  auto pixel = [](float v, int limit) { return int(std::clamp(v, -1.0f, float(limit) + 1.0f)); };
  ScreenBox box{pixel(std::floor(r.x), width) - kMargin, pixel(std::floor(r.y), height) - kMargin,
                pixel(std::ceil(r.x + r.z), width) + kMargin, pixel(std::ceil(r.y + r.w), height) + kMargin};
  box.x0 = std::clamp(box.x0, 0, width);
  box.y0 = std::clamp(box.y0, 0, height);
  box.x1 = std::clamp(box.x1, 0, width);
  box.y1 = std::clamp(box.y1, 0, height);
  return box;
}

bool HasClip(const glm::vec4& clip) { return clip.z > 0.0f && clip.w > 0.0f; }

ScreenBox UiBox(const UiDraw& item, const ChangeInput& input) {
  ScreenBox box = FromRect(input.uiBounds ? input.uiBounds(item) : item.rect, input.width, input.height);
  if (HasClip(item.clip)) {
    ScreenBox clip = FromRect(item.clip, input.width, input.height);
    box = {std::max(box.x0, clip.x0), std::max(box.y0, clip.y0), std::min(box.x1, clip.x1), std::min(box.y1, clip.y1)};
  }
  return box;
}

bool SameView(const CameraPass& a, const CameraPass& b) {
  return a.view == b.view && a.projection == b.projection && a.position == b.position && a.clearColor == b.clearColor;
}

bool SameLight(const DrawList& a, const DrawList& b) {
  return a.lightDirection == b.lightDirection && a.lightIntensity == b.lightIntensity && a.lightColor == b.lightColor &&
         a.ambient == b.ambient;
}

// The pass that drew target `id` in `list`, or null.
const CameraPass* PassInto(const DrawList& list, uint32_t id) {
  for (const CameraPass& pass : list.passes)
    if (pass.renderTarget >= 0 && size_t(pass.renderTarget) < list.renderTargets.size() &&
        list.renderTargets[size_t(pass.renderTarget)].id == id)
      return &pass;
  return nullptr;
}

std::vector<bool> RedrawnTargets(const DrawList* before, const DrawList& after, const ChangeInput& input) {
  std::vector<bool> redrawn(after.renderTargets.size(), false);
  const bool sameLight = before && SameLight(*before, after);
  for (const CameraPass& pass : after.passes) {
    const size_t index = size_t(pass.renderTarget);
    if (pass.renderTarget < 0 || index >= redrawn.size()) continue;
    const bool held = index < input.heldTargets.size() && input.heldTargets[index];
    const CameraPass* old = sameLight && held ? PassInto(*before, after.renderTargets[index].id) : nullptr;
    redrawn[index] = !old || !SameView(*old, pass) || !(old->meshes == pass.meshes);
  }
  return redrawn;
}

// Adds the boxes of items that differ between two sequences: a common head
// and tail are skipped, and what lies between is compared pair by pair when
// both middles are as long, or counted whole when not.
template <class Item, class BoxOf>
void AddChanged(const std::vector<Item>& before, const std::vector<Item>& after, ScreenDamage& damage,
                const BoxOf& boxOf) {
  size_t head = 0;
  const size_t shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  const size_t beforeEnd = before.size() - tail, afterEnd = after.size() - tail;
  if (beforeEnd - head == afterEnd - head) {
    for (size_t i = head; i < beforeEnd; ++i)
      if (!(before[i] == after[i])) {
        damage.Add(boxOf(before[i]));
        damage.Add(boxOf(after[i]));
      }
    return;
  }
  for (size_t i = head; i < beforeEnd; ++i) damage.Add(boxOf(before[i]));
  for (size_t i = head; i < afterEnd; ++i) damage.Add(boxOf(after[i]));
}

}  // namespace

void ScreenBox::Add(const ScreenBox& other) {
  if (other.Empty()) return;
  if (Empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

namespace {

int64_t Area(const ScreenBox& b) { return b.Empty() ? 0 : int64_t(b.x1 - b.x0) * int64_t(b.y1 - b.y0); }

ScreenBox Union(ScreenBox a, const ScreenBox& b) {
  a.Add(b);
  return a;
}

// Boxes this close are drawn as one: a second scissored pass costs more than the gap.
constexpr int kJoinGap = 16;

bool Near(const ScreenBox& a, const ScreenBox& b) {
  return a.x0 < b.x1 + kJoinGap && b.x0 < a.x1 + kJoinGap && a.y0 < b.y1 + kJoinGap && b.y0 < a.y1 + kJoinGap;
}

}  // namespace

void ScreenDamage::Add(const ScreenBox& box) {
  if (box.Empty()) return;
  boxes_.push_back(box);
  // Join what now touches, then the pair that grows least while there are too many.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < boxes_.size() && !joined; ++i)
      for (size_t j = i + 1; j < boxes_.size() && !joined; ++j)
        if (Near(boxes_[i], boxes_[j])) {
          boxes_[i].Add(boxes_[j]);
          boxes_.erase(boxes_.begin() + std::ptrdiff_t(j));
          joined = true;
        }
    if (joined || boxes_.size() <= kMostBoxes) continue;
    size_t bestI = 0, bestJ = 1;
    int64_t bestGrowth = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < boxes_.size(); ++i)
      for (size_t j = i + 1; j < boxes_.size(); ++j) {
        const int64_t growth = Area(Union(boxes_[i], boxes_[j])) - Area(boxes_[i]) - Area(boxes_[j]);
        if (growth < bestGrowth) {
          bestGrowth = growth;
          bestI = i;
          bestJ = j;
        }
      }
    boxes_[bestI].Add(boxes_[bestJ]);
    boxes_.erase(boxes_.begin() + std::ptrdiff_t(bestJ));
    joined = true;
  }
}

ScreenBox ScreenDamage::Bounds() const {
  ScreenBox all;
  for (const ScreenBox& box : boxes_) all.Add(box);
  return all;
}

bool ScreenBox::Overlaps(const ScreenBox& other) const {
  return !Empty() && !other.Empty() && x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
}

namespace {

// NDC bounds of a sphere: each clip coordinate of a point within `radius` of
// the centre lies within radius times its row's length of the centre's, and
// x / w over those ranges is bounded by their corners. Unlike its unit
// cube's, the box does not grow as the sphere turns. False when the sphere
// may reach behind the camera.
bool SphereNdcBounds(const glm::mat4& viewProjection, const glm::vec4& centre, float radius, glm::vec2& low,
                     glm::vec2& high) {
  auto reach = [&](int row) {
    return radius * glm::length(glm::vec3(viewProjection[0][row], viewProjection[1][row], viewProjection[2][row]));
  };
  const float ws[2] = {centre.w - reach(3), centre.w + reach(3)};
  if (!(ws[0] > 1e-5f)) return false;
  low = glm::vec2(1e30f);
  high = glm::vec2(-1e30f);
  for (int axis = 0; axis < 2; ++axis) {
    const float r = reach(axis);
    for (float c : {centre[axis] - r, centre[axis] + r})
      for (float w : ws) {
        low[axis] = std::min(low[axis], c / w);
        high[axis] = std::max(high[axis], c / w);
      }
  }
  return true;
}

// NDC bounds of the unit cube round the mesh's origin, text stretched by its
// aspect; false when a corner lies behind the camera.
bool BoxNdcBounds(const glm::mat4& toClip, float halfX, glm::vec2& low, glm::vec2& high) {
  // The corners in clip space as the centre plus or minus each half axis: a
  // board asks this of hundreds of meshes a frame.
  const glm::vec4 x = toClip[0] * halfX, y = toClip[1] * 0.5f, z = toClip[2] * 0.5f;
  const glm::vec4 centre = toClip[3];
  const glm::vec4 corners[8] = {centre - x - y - z, centre + x - y - z, centre - x + y - z, centre + x + y - z,
                                centre - x - y + z, centre + x - y + z, centre - x + y + z, centre + x + y + z};
  low = glm::vec2(1e30f);
  high = glm::vec2(-1e30f);
  for (const glm::vec4& clip : corners) {
    if (!(clip.w > 1e-5f)) return false;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    low = glm::min(low, ndc);
    high = glm::max(high, ndc);
  }
  return true;
}

}  // namespace

ScreenBox MeshScreenBox(const MeshDraw& mesh, const glm::mat4& viewProjection, int width, int height,
                        float textAspect) {
  // Every mesh fits the unit cube round its origin (a sphere its inscribed
  // ball); text is stretched to its image's width.
  const glm::mat4 toClip = viewProjection * mesh.model;
  glm::vec2 low, high;
  bool bounded;
  if (mesh.mesh == MeshKind::Sphere) {
    const float radius = 0.5f * std::max({glm::length(glm::vec3(mesh.model[0])), glm::length(glm::vec3(mesh.model[1])),
                                          glm::length(glm::vec3(mesh.model[2]))});
    bounded = SphereNdcBounds(viewProjection, toClip[3], radius, low, high);
  } else {
    const float halfX = mesh.mesh == MeshKind::Text ? 0.5f * std::max(textAspect, 0.0f) : 0.5f;
    bounded = BoxNdcBounds(toClip, halfX, low, high);
  }
  if (!bounded || !std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) || !std::isfinite(high.y))
    return WholeScreen(width, height);
  const glm::vec2 size{float(width), float(height)};
  const glm::vec2 a = (glm::clamp(low, -2.0f, 2.0f) * 0.5f + 0.5f) * size;
  const glm::vec2 b = (glm::clamp(high, -2.0f, 2.0f) * 0.5f + 0.5f) * size;
  return FromRect({a.x, a.y, b.x - a.x, b.y - a.y}, width, height);
}

namespace {

ScreenDamage FindScreenDamage(const DrawList& before, const DrawList& after, const ChangeInput& input,
                              const std::vector<bool>& redrawnTargets) {
  ScreenDamage whole;
  whole.Add(WholeScreen(input.width, input.height));
  if (!SameLight(before, after)) return whole;
  std::vector<const CameraPass*> screenBefore, screenAfter;
  for (const CameraPass& pass : before.passes)
    if (pass.renderTarget < 0) screenBefore.push_back(&pass);
  for (const CameraPass& pass : after.passes)
    if (pass.renderTarget < 0) screenAfter.push_back(&pass);
  if (screenBefore.size() != screenAfter.size()) return whole;

  ScreenDamage damage;
  for (size_t p = 0; p < screenAfter.size(); ++p) {
    const CameraPass& a = *screenBefore[p];
    const CameraPass& b = *screenAfter[p];
    if (!SameView(a, b)) return whole;
    const glm::mat4 viewProjection = b.projection * b.view;
    AddChanged(a.meshes, b.meshes, damage, [&](const MeshDraw& mesh) {
      const float aspect = mesh.mesh == MeshKind::Text && input.textAspect ? input.textAspect(mesh.text) : 1.0f;
      return MeshScreenBox(mesh, viewProjection, input.width, input.height, aspect);
    });
    if (damage.Bounds() == whole.Bounds()) return whole;
  }
  AddChanged(before.ui, after.ui, damage, [&](const UiDraw& item) { return UiBox(item, input); });
  // A target drawn anew changes every item that shows it.
  for (const UiDraw& item : after.ui)
    if (item.kind == UiKind::Texture && item.renderTarget >= 0 && size_t(item.renderTarget) < redrawnTargets.size() &&
        redrawnTargets[size_t(item.renderTarget)])
      damage.Add(UiBox(item, input));
  return damage;
}

}  // namespace

FrameChanges FindChanges(const DrawList* before, const DrawList& after, const ChangeInput& input) {
  FrameChanges changes;
  changes.redrawnTargets = RedrawnTargets(before, after, input);
  if (before) changes.screen = FindScreenDamage(*before, after, input, changes.redrawnTargets);
  else changes.screen.Add(WholeScreen(input.width, input.height));
  return changes;
}

}  // namespace Engine
