#pragma once
// Draws one camera pass's meshes: batched by MeshBatcher, one instanced draw
// call per batch, lit by the scene's directional light.
#include "engine/gles/Gl.h"

#include <array>
#include <string>

#include "engine/draw/DrawList.h"
#include "engine/gles/GlMesh.h"
#include "engine/gles/GlProgram.h"
#include "engine/gles/MeshBatcher.h"
#include "engine/gles/ScreenDamage.h"
#include "engine/gles/TextCache.h"

namespace Engine {

struct SceneLight {
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // normalised, the way the light travels
  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  float ambient = 0.35f;
};

// Pixel height world text is rendered at before the quad scales it.
inline constexpr int kWorldTextPixels = 96;

class MeshPassRenderer {
 public:
  MeshPassRenderer() = default;
  ~MeshPassRenderer();
  MeshPassRenderer(const MeshPassRenderer&) = delete;
  MeshPassRenderer& operator=(const MeshPassRenderer&) = delete;

  // Uploads the meshes and starts the board's program (every program with
  // `everyProgram`) without waiting for it; Finish waits for the board's.
  // Called again, it starts only the programs not built yet.
  void Start(bool everyProgram);
  bool Finish(std::string& error);
  // Finishes one more started program, as its first draw would; false when none is left.
  bool FinishOneMore();
  // Finishes every one started (a failure is logged; it draws nothing).
  void FinishStarted() {
    while (FinishOneMore()) {
    }
  }
  // Drops every GL name without calling GL: the context is gone.
  void Forget();
  // Draws into whatever framebuffer is bound; the caller has cleared it.
  // With `within` set (on a `screen` of that size), meshes wholly outside
  // it are left out: the caller scissors to it.
  void Draw(const CameraPass& pass, const SceneLight& light, TextCache& text, int& drawCalls, ScreenBox within = {},
            glm::ivec2 screen = {});
  // A software rasteriser bins every triangle of a frame before it draws
  // any, holding their setup data until then; flushing after this many
  // triangles bounds that memory. 0 never flushes (a GPU, where a flush in
  // mid-frame costs a tiler its on-chip picture).
  void SetFlushEvery(int triangles) { flushEvery_ = triangles; }
  // A frame starts: the last one's triangles were flushed by its present.
  void BeginFrame() { sinceFlush_ = 0; }
  // Lit and unlit batches drawn by one program, lit or not by a uniform:
  // fewer programs and draw states for a driver that compiles each (Mesa's
  // llvmpipe), for the price of the lighting on unlit pixels. Set before the
  // programs are started.
  void SetLightingFolded(bool folded) { folded_ = folded; }

 private:
  void Upload(const std::vector<InstanceData>& instances);
  // Draws a batch's instances, flushed in parts when it would pass the budget.
  void DrawBatch(const GlMesh& mesh, int first, int count, int& drawCalls);
  float TextAspect(std::string_view s, TextCache& text);

  std::array<GlMesh, kMeshKindCount> meshes_;
  std::array<GlMesh, kMeshKindCount> coarse_;  // the kinds with a coarse build
  std::vector<uint8_t> keep_;                  // per mesh of the pass: inside `within`
  struct Uniforms {
    GLint viewProjection, texture, lightDirection, light, ambient, cameraPosition, lit;
  };
  // A fragment program for one kind of batch, built the first time one is drawn.
  struct Variant {
    GlProgram program;
    Uniforms u{};
    uint64_t pass = 0;  // the pass whose camera and light it holds
    int lit = -1;       // what its uLit holds, when folded (-1: not set yet)
  };
  size_t VariantIndex(Shading shading, bool textured) const;
  // The variants this renderer draws with (folded, only the lit ones).
  bool InUse(size_t index) const { return !folded_ || index < 2; }
  Variant* Use(Shading shading, bool textured, const CameraPass& pass, const SceneLight& light,
               const glm::mat4& viewProjection);
  std::string FragmentFor(size_t index) const;
  static void LookUpUniforms(Variant& v);

  std::array<Variant, 4> variants_;  // lit or not, textured or not
  bool folded_ = false;
  uint64_t passCount_ = 0;
  Variant* current_ = nullptr;
  GLuint instanceBuffer_ = 0;
  size_t instanceCapacity_ = 0;  // in instances
  int flushEvery_ = 0;
  int sinceFlush_ = 0;  // triangles drawn since the last flush
  MeshBatcher batcher_;
};

}  // namespace Engine
