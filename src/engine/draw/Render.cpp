/*
 * Loads named materials from JSON into one shared library and turns camera and renderer settings
 * into matrices, rays, screen points, colours and shading. A renderer's fields name a material,
 * MaterialRef resolves the name through MaterialLibrary::Find, and the first Find loads the
 * library if nothing has done so. The renderer keeps a handle and consults the material each time
 * its colour or shading is asked for. Camera conversions all build on PixelSize and the view and
 * projection matrices, so picking and projecting agree on zoom, pan and aspect.
 */
#include "engine/draw/Render.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/Logger.h"
#include "engine/World.h"

namespace Engine {
namespace {
// Indexes are cast straight to Shading, so the order must match that enum: "Unlit" is index 1,
// Shading::Unlit.
const std::vector<std::string> kShadingNames = {"Lit", "Unlit", "Emissive"};

struct Library {
  // Records that a load was tried, not that it succeeded.
  bool loaded = false;
  std::map<std::string, std::unique_ptr<Material>> materials;
};
Library& TheLibrary() {
  static Library library;
  return library;
}
}  // namespace

// The order must match MeshKind, because MeshRenderer::ReadFields casts the index to it.
const std::vector<std::string>& MeshKindNames() {
  static const std::vector<std::string> names = {"Box",  "BevelBox", "Cylinder", "Sphere",
                                                 "Cone", "Quad",     "Torus",    "Text"};
  return names;
}

bool MaterialLibrary::Load(std::string& error) {
  Library& lib = TheLibrary();
  // Set before anything can fail, so a bad file is not read and logged again by each Find; Clear
  // allows another try.
  lib.loaded = true;
  // Destroys the materials held so far, so raw pointers from an earlier Find end here.
  lib.materials.clear();
  std::string text;
  if (!Assets::Read("materials.json", text)) {
    error = "materials.json: file not found or unreadable";
    return false;
  }
  // With exceptions off, a syntax error yields a discarded value, tested below.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "materials.json: not a JSON object of materials";
    return false;
  }
  GameObject scratch("materials");
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto material = std::make_unique<Material>(it.key());
    FieldReader f(it.value(), "materials.json: " + it.key(), scratch);
    glm::vec4 color{1.0f};
    int shading = 0;
    float blur = 0.0f;
    f.Color("color", color);
    f.Enum("shading", shading, kShadingNames);
    f.Float("blur", blur);
    // A bad entry ends the load, but the entries stored before it stay and Find still returns
    // them.
    if (!f.Ok()) {
      error = f.Error();
      return false;
    }
    // Catches misspelt keys: "colour" would be reported here instead of being ignored.
    if (auto unread = f.UnreadKeys(); !unread.empty()) {
      error = fmt::format("materials.json: {}: unknown field '{}'", it.key(), unread.front());
      return false;
    }
    material->SetColor(color);
    material->SetShading(static_cast<Shading>(shading));
    material->SetBlur(blur);
    lib.materials[it.key()] = std::move(material);
  }
  return true;
}

Material* MaterialLibrary::Find(const std::string& name) {
  Library& lib = TheLibrary();
  if (!lib.loaded) {
    std::string error;
    if (!Load(error)) LogError(error);
  }
  auto it = lib.materials.find(name);
  return it == lib.materials.end() ? nullptr : it->second.get();
}

void MaterialLibrary::Clear() {
  TheLibrary().loaded = false;
  TheLibrary().materials.clear();
}

// A missing key leaves `out` as it was; a wrong type or an unknown name fails the reader.
void FieldReader::MaterialRef(const char* key, Handle<Material>& out) {
  std::string name;
  const auto* j = Raw(key);
  if (!j) return;
  if (!j->is_string()) return Fail(key, "expected a material name");
  name = j->get<std::string>();
  Material* m = MaterialLibrary::Find(name);
  if (!m) return Fail(key, fmt::format("unknown material '{}' (see materials.json)", name));
  out = Handle<Material>(m);
}

Camera* Camera::Main() {
  Camera* found = nullptr;
  World::Get().ForEachScene([&](Scene& s) {
    // The visit cannot be cut short, so once a camera is found the loop does nothing for the
    // remaining scenes.
    for (size_t i = 0; i < s.RootCount() && !found; ++i) {
      GameObject& root = s.GetRoot(i);
      if (!root.ActiveInHierarchy()) continue;
      for (Camera* c : root.GetComponentsInChildren<Camera>()) {
        if (c->IsActiveAndEnabled() && c->GetGameObject().CompareTag("MainCamera")) {
          found = c;
          break;
        }
      }
    }
  });
  return found;
}

glm::vec2 Camera::PixelSize() const {
  if (target_) return {static_cast<float>(target_->Width()), static_cast<float>(target_->Height())};
  const ScreenInfo screen = World::Get().Screen();
  return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // The transform's scale is left out, so it cannot distort the view.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
  const glm::vec2 size = PixelSize();
  const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
  const glm::mat4 lens = glm::perspective(glm::radians(fieldOfView_), aspect, near_, far_);
  if (zoom_ == 1.0f && pan_ == glm::vec2(0.0f)) return lens;
  // Scale and move the picture in clip space: x' = zoom x + pan w.
  glm::mat4 magnify(1.0f);
  magnify[0][0] = magnify[1][1] = zoom_;
  // Column 3 is multiplied by w, so the pan survives the perspective divide: with zoom 2 and pan
  // 0.5, x = 0.2w becomes 0.9w, which lands at 0.9.
  magnify[3][0] = pan_.x;
  magnify[3][1] = pan_.y;
  return magnify * lens;
}

Ray Camera::ScreenPointToRay(glm::vec3 screenPoint) const {
  const glm::vec2 size = PixelSize();
  // Pixels to -1..1: on a 400 pixel wide picture, x = 100 gives -0.5. The point's z is not used.
  const glm::vec2 ndc{2.0f * screenPoint.x / size.x - 1.0f, 2.0f * screenPoint.y / size.y - 1.0f};
  const glm::mat4 inv = glm::inverse(ProjectionMatrix() * ViewMatrix());
  glm::vec4 nearPoint = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 farPoint = inv * glm::vec4(ndc, 1.0f, 1.0f);
  // Both points must be divided by w before they are subtracted, or the direction would be wrong.
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  return Ray{glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint - nearPoint))};
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
  const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = ProjectionMatrix() * view;
  // A point in the camera's own plane has no projection; it gets the centre at depth 0.
  if (clip.w == 0.0f) return {0.5f, 0.5f, 0.0f};
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  // x and y run 0..1 across the picture, so -0.5 becomes 0.25. z is the distance in front of the
  // camera, negative behind it, where x and y come out mirrored.
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -view.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  const glm::vec2 size = PixelSize();
  return {v.x * size.x, v.y * size.y, v.z};
}

void Camera::ReadFields(FieldReader& f) {
  f.Float("fieldOfView", fieldOfView_);
  f.Float("near", near_);
  f.Float("far", far_);
  f.Color("clearColor", clearColor_);
  f.Int("depth", depth_);
  // Any of these would make the projection degenerate.
  if (fieldOfView_ <= 0.0f || fieldOfView_ >= 180.0f) f.Fail("fieldOfView", "expected degrees between 0 and 180");
  // Checked after all fields are read, so a file giving only one of the two is tested against the
  // other's current value.
  if (near_ <= 0.0f || far_ <= near_) f.Fail("near", "expected 0 < near < far");
}

void Light::ReadFields(FieldReader& f) {
  f.Float("intensity", intensity_);
  // The reader fills four components; alpha is dropped below.
  glm::vec4 c{color_, 1.0f};
  f.Color("color", c);
  color_ = glm::vec3(c);
}

// The renderer's own colour wins, then a live material's, then the field's value.
glm::vec4 MeshRenderer::Color() const {
  if (hasColor_) return color_;
  if (Material* m = material_.Get()) return m->Color();
  return color_;
}

Shading MeshRenderer::GetShading() const {
  // A negative value means no shading of its own, so the material decides, and Lit applies without
  // one.
  if (shading_ >= 0) return static_cast<Shading>(shading_);
  if (Material* m = material_.Get()) return m->GetShading();
  return Shading::Lit;
}

void MeshRenderer::ReadFields(FieldReader& f) {
  int mesh = static_cast<int>(mesh_);
  f.Enum("mesh", mesh, MeshKindNames());
  mesh_ = static_cast<MeshKind>(mesh);
  f.MaterialRef("material", material_);
  if (f.Raw("color")) {  // overrides the material's colour
    glm::vec4 color{1.0f};
    f.Color("color", color);
    SetColor(color);
  }
  f.Enum("shading", shading_, kShadingNames);
  f.String("text", text_);
}

}  // namespace Engine
