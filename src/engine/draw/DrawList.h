#pragma once
// What the engine asks a renderer to draw in one frame. The engine fills it
// from the scene (cameras, mesh renderers, light, canvas widgets); a backend
// draws it (sdl) or only records it (headless). Screen space is in pixels with
// the origin at the bottom-left corner.
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// Procedural meshes every renderer can build. Unit sized, centred on the origin
// (a Box spans -0.5..0.5 on each axis; a Quad lies in the x-z plane facing +y).
enum class MeshKind : uint8_t {
  Box,
  BevelBox,  // box with bevelled edges: a closed tile
  Cylinder,  // axis along y
  Sphere,
  Cone,   // apex at +y
  Quad,   // x-z plane, normal +y
  Torus,  // ring in the x-z plane
  Text,   // `text` laid in the x-z plane facing +y, 1 unit tall
};

enum class Shading : uint8_t {
  Lit,       // diffuse + ambient from the directional light
  Unlit,     // plain colour
  Emissive,  // unlit, additive glow (explosions)
};

struct MeshDraw {
  MeshKind mesh = MeshKind::Box;
  Shading shading = Shading::Lit;
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
  std::string text;  // for MeshKind::Text
  friend bool operator==(const MeshDraw&, const MeshDraw&) = default;
};

// One camera's view of the world. Passes are drawn in order; a pass with a
// render target draws into that texture instead of the screen.
struct CameraPass {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  glm::vec4 clearColor{0.1f, 0.1f, 0.12f, 1.0f};
  int renderTarget = -1;  // index into DrawList::renderTargets, -1 = screen
  std::vector<MeshDraw> meshes;
};

struct RenderTargetDesc {
  int width = 0;
  int height = 0;
  int depthBits = 24;
  uint32_t id = 0;  // the same texture keeps its id from frame to frame
};

enum class UiKind : uint8_t {
  Panel,  // filled rectangle with optional rounded corners and outline
  Ring,   // annulus filled radially clockwise from 12 o'clock by `fill`
  Text,
  Texture,  // a render target drawn into `rect`, optionally blurred
};

enum class TextAlign : uint8_t { Left, Center, Right };

struct UiDraw {
  UiKind kind = UiKind::Panel;
  glm::vec4 rect{0.0f};  // x, y, width, height in screen pixels
  glm::vec4 color{1.0f};
  float cornerRadius = 0.0f;  // pixels
  float outline = 0.0f;       // outline width in pixels (0 = none)
  glm::vec4 outlineColor{0.0f};
  float fill = 1.0f;            // Ring: 0..1
  float ringThickness = 0.25f;  // Ring: fraction of the radius
  std::string text;             // Text
  float fontSize = 32.0f;       // Text: pixel height
  TextAlign align = TextAlign::Center;
  bool bold = false;
  int renderTarget = -1;  // Texture
  float blur = 0.0f;      // Texture: blur radius in pixels (0 = sharp)
  glm::vec4 clip{0.0f};   // scissor rectangle; zero size = none
  friend bool operator==(const UiDraw&, const UiDraw&) = default;
};

// Where the list's screen sits in the window, in the window's pixels; the
// rest of the window shows the backdrop. A zero size means the whole window.
struct ScreenPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  glm::vec4 backdrop{0.1f, 0.1f, 0.12f, 1.0f};
  friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

struct DrawList {
  ScreenPlacement placement;  // the list's pixels are the placement's, origin at its bottom left
  std::vector<RenderTargetDesc> renderTargets;
  std::vector<CameraPass> passes;                 // the main camera's pass is last
  glm::vec3 lightDirection{-0.3f, -1.0f, -0.4f};  // direction the light travels
  float lightIntensity = 1.0f;
  glm::vec3 lightColor{1.0f};
  float ambient = 0.35f;
  std::vector<UiDraw> ui;  // drawn after the passes, back to front

  void Clear() {
    renderTargets.clear();
    passes.clear();
    ui.clear();
  }
};

}  // namespace Engine
