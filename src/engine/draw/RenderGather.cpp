#include "engine/draw/RenderGather.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <typeinfo>

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/draw/Render.h"

namespace Engine {
namespace {
struct Targets {
  std::map<const RenderTexture*, int> index;
  DrawList& out;
  int For(const std::shared_ptr<RenderTexture>& rt) {
    if (!rt || rt->Released()) return -1;
    auto it = index.find(rt.get());
    if (it != index.end()) return it->second;
    const int i = static_cast<int>(out.renderTargets.size());
    out.renderTargets.push_back({rt->Width(), rt->Height(), rt->DepthBits(), rt->Id()});
    index[rt.get()] = i;
    return i;
  }
};

// One walk of a scene's tree for everything a frame takes from it: meshes
// (not under a canvas), cameras, canvases and the first light, in tree order.
// The kinds are final, so an exact type test stands for a cast, which costs
// far more in the browser's build.
struct SceneParts {
  std::vector<MeshDraw> meshes;
  std::vector<Camera*> cameras;
  std::vector<Canvas*> canvases;
  const Light* light = nullptr;

  void Collect(GameObject& root, bool withMeshes) {
    ForEachActiveWithWorld(root, [&](GameObject& go, const glm::mat4& world) {
      for (auto& c : go.Components()) {
        if (!c->IsActiveAndEnabled()) continue;
        const Component& component = *c;
        const std::type_info& type = typeid(component);
        if (type == typeid(MeshRenderer)) {
          if (!withMeshes) continue;
          const auto& mr = static_cast<const MeshRenderer&>(*c);
          MeshDraw& d = meshes.emplace_back();
          d.mesh = mr.Mesh();
          d.shading = mr.GetShading();
          d.model = world;
          d.color = mr.Color();
          d.text = mr.Text();
        } else if (type == typeid(Camera)) {
          cameras.push_back(static_cast<Camera*>(c.get()));
        } else if (type == typeid(Canvas)) {
          canvases.push_back(static_cast<Canvas*>(c.get()));
        } else if (!light && type == typeid(Light)) {
          light = static_cast<const Light*>(c.get());
        }
      }
    });
  }
};

// The keyboard's widget gets a ring over everything: white inside dark, so
// it shows on the light cards and on the dark board alike.
void AddFocusRing(std::vector<UiDraw>& out) {
  const Selectable* focused = World::Get().Events().Focused();
  const RectTransform* rt = focused ? focused->GetGameObject().GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  const Rect r = rt->ScreenRect();
  const float screen = float(std::min(World::Get().Screen().width, World::Get().Screen().height));
  const float width = std::max(2.0f, screen * 0.006f);
  float radius = std::min(r.width, r.height) * 0.5f;
  if (const Image* img = focused->GetGameObject().GetComponent<Image>(); img && img->CornerRadius() <= 0.0f)
    radius = 0.0f;
  const glm::vec4 colours[] = {{0.043f, 0.075f, 0.110f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  for (int ring = 0; ring < 2; ++ring) {
    const float grow = width * float(2 - ring);
    UiDraw& d = out.emplace_back();
    d.rect = {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
    d.color = glm::vec4(0.0f);
    d.cornerRadius = radius > 0.0f ? radius + grow : 0.0f;
    d.outline = width;
    d.outlineColor = colours[ring];
  }
}

// A control held down draws darker, so a press shows before its release acts.
constexpr float kPressedShade = 0.72f;

glm::vec4 Shaded(glm::vec4 colour, bool pressed) {
  return pressed ? glm::vec4(glm::vec3(colour) * kPressedShade, colour.a) : colour;
}

// `pressed`: the control being held down, whose images draw darker.
void CollectUi(GameObject& go, float scale, Targets& targets, std::vector<UiDraw>& out, const Selectable* pressed,
               bool inPressed = false) {
  if (!go.ActiveSelf()) return;
  if (pressed && !inPressed) inPressed = go.GetComponent<Selectable>() == pressed;
  const RectTransform* rt = go.GetComponent<RectTransform>();
  if (rt) {
    const Rect r = rt->ScreenRect();
    const glm::vec4 rect{r.x, r.y, r.width, r.height};
    const float pixels = scale * go.GetTransform().LossyScale().y;
    const Image* img = go.GetComponent<Image>();
    // An item nothing of which shows is not drawn.
    const bool seen = img && (img->Color().a > 0.0f || (img->Outline() > 0.0f && img->OutlineColor().a > 0.0f));
    if (img && seen && img->IsActiveAndEnabled()) {
      UiDraw& d = out.emplace_back();
      d.rect = rect;
      d.color = Shaded(img->Color(), inPressed);
      d.cornerRadius = img->CornerRadius() * pixels;
      d.outline = img->Outline() * pixels;
      d.outlineColor = Shaded(img->OutlineColor(), inPressed);
      if (img->GetShape() == Image::Shape::Ring) {
        d.kind = UiKind::Ring;
        d.fill = img->FillAmount();
        d.ringThickness = img->RingThickness();
      }
      if (Material* m = img->GetMaterial()) {
        const int target = targets.For(m->GetTexture("_CameraOpaqueTexture"));
        if (target >= 0) {
          d.kind = UiKind::Texture;
          d.renderTarget = target;
          d.blur = m->Blur();
        }
      }
    }
    if (const Text* text = go.GetComponent<Text>();
        text && text->IsActiveAndEnabled() && !text->GetText().empty() && text->Color().a > 0.0f) {
      UiDraw& d = out.emplace_back();
      d.kind = UiKind::Text;
      d.rect = rect;
      d.color = text->Color();
      d.text = text->GetText();
      d.fontSize = text->FontSize() * pixels;
      d.align = text->Align();
      d.bold = text->Bold();
    }
  }
  Transform& t = go.GetTransform();
  for (size_t i = 0; i < t.ChildCount(); ++i)
    CollectUi(t.GetChild(i).GetGameObject(), scale, targets, out, pressed, inPressed);
}
// An interface item that hides everything drawn before it.
bool CoversScreen(const UiDraw& item, const DrawList& list, const ScreenInfo& screen) {
  if (item.color.a < 1.0f || item.rect.x > 0.0f || item.rect.y > 0.0f ||
      item.rect.x + item.rect.z < float(screen.width) || item.rect.y + item.rect.w < float(screen.height))
    return false;
  if (item.clip.z > 0.0f && item.clip.w > 0.0f) return false;
  if (item.kind == UiKind::Panel) return item.cornerRadius <= 0.0f;
  if (item.kind != UiKind::Texture) return false;
  // A picture is opaque when its camera clears to an opaque colour.
  for (const CameraPass& pass : list.passes)
    if (pass.renderTarget == item.renderTarget) return pass.clearColor.a >= 1.0f;
  return false;
}

// Drops the screen passes and interface items an opaque full-screen item hides.
void DropHidden(DrawList& out, const ScreenInfo& screen) {
  for (size_t i = out.ui.size(); i-- > 0;) {
    if (!CoversScreen(out.ui[i], out, screen)) continue;
    out.ui.erase(out.ui.begin(), out.ui.begin() + static_cast<std::ptrdiff_t>(i));
    std::erase_if(out.passes, [](const CameraPass& pass) { return pass.renderTarget < 0; });
    return;
  }
}
}  // namespace

float AmbientFor(float intensity) { return 0.18f + 0.45f * intensity; }

void BuildDrawList(World& world, DrawList& out) {
  SceneParts parts;
  // A board's hundreds of meshes, without growing the list through a frame.
  parts.meshes.reserve(out.passes.empty() ? 0 : out.passes.back().meshes.size());
  out.Clear();
  const PlayColumn column = world.Column();
  out.placement = {column.origin.x, column.origin.y, column.screen.width, column.screen.height, {}};
  Targets targets{{}, out};
  world.ForEachScene([&](Scene& s) {
    for (size_t i = 0; i < s.RootCount(); ++i) {
      GameObject& root = s.GetRoot(i);
      if (!root.ActiveInHierarchy()) continue;
      // Canvas trees hold no meshes worth drawing.
      parts.Collect(root, root.GetComponent<Canvas>() == nullptr);
    }
  });
  std::vector<Camera*>& cameras = parts.cameras;
  std::vector<MeshDraw>& meshes = parts.meshes;
  const Light* light = parts.light;
  if (light) {
    out.lightDirection = light->GetTransform().Rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    out.lightIntensity = light->Intensity();
    out.lightColor = light->Color();
    out.ambient = AmbientFor(light->Intensity());
  }
  // Offscreen cameras first, then by depth; the main camera's pass comes last.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) {
    const bool aOff = a->TargetTexture() != nullptr, bOff = b->TargetTexture() != nullptr;
    if (aOff != bOff) return aOff;
    return a->Depth() < b->Depth();
  });
  // The interface first: it tells which offscreen targets are shown this frame.
  for (GameObject* go : CanvasesInOrder(std::move(parts.canvases)))
    CollectUi(*go, go->GetComponent<Canvas>()->ScaleFactor(), targets, out.ui, world.Events().Pressed());
  AddFocusRing(out.ui);
  // An offscreen camera whose picture no visible widget shows is not drawn.
  std::vector<std::pair<Camera*, int>> drawn;
  for (Camera* c : cameras) {
    int target = -1;
    if (const auto& rt = c->TargetTexture()) {
      auto it = targets.index.find(rt.get());
      if (it == targets.index.end()) continue;
      target = it->second;
    }
    drawn.emplace_back(c, target);
  }
  for (size_t i = 0; i < drawn.size(); ++i) {
    Camera* c = drawn[i].first;
    // Round a column, the window shows what the main camera clears to.
    if (drawn[i].second < 0 && c->GetGameObject().CompareTag("MainCamera")) out.placement.backdrop = c->ClearColor();
    CameraPass& pass = out.passes.emplace_back();
    pass.view = c->ViewMatrix();
    pass.projection = c->ProjectionMatrix();
    pass.position = c->GetTransform().Position();
    pass.clearColor = c->ClearColor();
    pass.renderTarget = drawn[i].second;
    if (i + 1 == drawn.size()) pass.meshes = std::move(meshes);
    else pass.meshes = meshes;
  }
  DropHidden(out, world.Screen());
}

}  // namespace Engine
