#pragma once
// What the scene gives a renderer: materials, render textures, cameras, the
// directional light and mesh renderers. Drawing itself is the backend's job.
#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/draw/DrawList.h"
#include "engine/draw/PictureChanges.h"

namespace Engine {

// A screen-sized (or any) colour + depth target a camera can draw into.
class RenderTexture {
 public:
  RenderTexture(int width, int height, int depthBits)
      : width_(width), height_(height), depthBits_(depthBits), id_(++lastId_) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  int DepthBits() const { return depthBits_; }
  uint32_t Id() const { return id_; }
  bool Released() const { return released_; }
  void Release() { SetMarked(released_, true); }

 private:
  int width_, height_, depthBits_;
  uint32_t id_;
  bool released_ = false;
  static inline uint32_t lastId_ = 0;
};

class Material : public Object {
 public:
  explicit Material(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  glm::vec4 Color() const { return color_; }
  void SetColor(glm::vec4 c) { SetMarked(color_, c); }
  Shading GetShading() const { return shading_; }
  void SetShading(Shading s) { SetMarked(shading_, s); }
  float Blur() const { return blur_; }
  void SetBlur(float pixels) { SetMarked(blur_, pixels); }
  void SetTexture(const std::string& property, std::shared_ptr<RenderTexture> texture) {
    textures_[property] = std::move(texture);
    MarkPictureChanged();
  }
  std::shared_ptr<RenderTexture> GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
  }

 private:
  std::string name_;
  glm::vec4 color_{1.0f};
  Shading shading_ = Shading::Lit;
  float blur_ = 0.0f;
  std::map<std::string, std::shared_ptr<RenderTexture>> textures_;
};

// Named materials from assets/materials.json:
//   { "TileTop": { "color": "#8fb3d9", "shading": "Lit" }, "Blur1": { "blur": 6 } }
class MaterialLibrary {
 public:
  // Loads the library on first use; null when the name is unknown.
  static Material* Find(const std::string& name);
  // False with a message when the file is broken.
  static bool Load(std::string& error);
  static void Clear();
};

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

// A perspective camera looking along its local -z axis.
class Camera final : public Component {
 public:
  // The enabled camera on an object tagged "MainCamera", or null.
  static Camera* Main();

  float FieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees) { SetMarked(fieldOfView_, degrees); }
  // A magnification of the picture about a point (the board's pinch): the
  // picture is scaled by `zoom` and moved by `pan`, in viewport halves
  // (-1..1 across). Hit tests and projections follow it. 1 and (0, 0): none.
  float Zoom() const { return zoom_; }
  glm::vec2 Pan() const { return pan_; }
  void SetZoom(float zoom, glm::vec2 pan) {
    SetMarked(zoom_, zoom);
    SetMarked(pan_, pan);
  }
  float NearClip() const { return near_; }
  float FarClip() const { return far_; }
  glm::vec4 ClearColor() const { return clearColor_; }
  int Depth() const { return depth_; }

  std::shared_ptr<RenderTexture> TargetTexture() const { return target_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> target) {
    target_ = std::move(target);
    MarkPictureChanged();
  }

  // Pixel size of what the camera draws into (its target, or the screen).
  glm::vec2 PixelSize() const;
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;
  // Screen pixels (origin bottom-left) to a world ray.
  Ray ScreenPointToRay(glm::vec3 screenPoint) const;
  // World point to viewport (0..1 from the left and bottom; z = distance).
  glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;

  void ReadFields(FieldReader& f) override;

 private:
  float fieldOfView_ = 60.0f;
  float zoom_ = 1.0f;
  glm::vec2 pan_{0.0f};
  float near_ = 0.3f;
  float far_ = 1000.0f;
  glm::vec4 clearColor_{0.12f, 0.14f, 0.18f, 1.0f};
  int depth_ = 0;  // lower draws first
  std::shared_ptr<RenderTexture> target_;
};

// The directional light; it shines along its object's local -z axis.
class Light final : public Component {
 public:
  float Intensity() const { return intensity_; }
  void SetIntensity(float i) { SetMarked(intensity_, i); }
  glm::vec3 Color() const { return color_; }
  void ReadFields(FieldReader& f) override;

 private:
  float intensity_ = 1.0f;
  glm::vec3 color_{1.0f};
};

class MeshRenderer final : public Component {
 public:
  MeshKind Mesh() const { return mesh_; }
  void SetMesh(MeshKind mesh) { SetMarked(mesh_, mesh); }
  glm::vec4 Color() const;
  void SetColor(glm::vec4 color) {
    SetMarked(color_, color);
    SetMarked(hasColor_, true);
  }
  Shading GetShading() const;
  const std::string& Text() const { return text_; }
  void SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    MarkPictureChanged();
  }
  Material* GetMaterial() const { return material_.Get(); }
  void ReadFields(FieldReader& f) override;

 private:
  MeshKind mesh_ = MeshKind::Box;
  Handle<Material> material_;
  glm::vec4 color_{1.0f};
  bool hasColor_ = false;
  int shading_ = -1;  // -1: the material's
  std::string text_;
};

const std::vector<std::string>& MeshKindNames();

}  // namespace Engine
