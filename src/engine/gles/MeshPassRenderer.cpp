/*
 * Draws a camera pass's meshes as instanced batches, with shader programs built ahead or at first
 * use. Start uploads the geometry and asks for compiles, and Finish waits for the one variant that
 * must work. Draw then culls against the changed box, has the batcher group what is left, uploads
 * the instances in one go and draws batch by batch, with Use choosing and feeding the program. The
 * pass counter and current_ let Use skip GL calls whose effect still holds, so code that rebinds
 * programs or loses the context must reset them.
 */
#include "engine/gles/MeshPassRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

#include "engine/gles/Shaders.h"

namespace Engine {

MeshPassRenderer::~MeshPassRenderer() {
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
}

// Unlit and emissive meshes shade alike (they differ in blending only), so
// they share a program: each program costs llvmpipe its compiled code.
size_t MeshPassRenderer::VariantIndex(Shading shading, bool textured) const {
  // Bit 0 is textured and bit 1 is unlit: unlit text is 3, or 1 when folded, since folding leaves
  // only variants 0 and 1.
  return (shading == Shading::Lit || folded_ ? 0 : 2) + (textured ? 1 : 0);
}

std::string MeshPassRenderer::FragmentFor(size_t index) const {
  // LIT 2 goes with the uLit uniform, which Use sets only when folded.
  const int lit = folded_ ? 2 : index / 2 == 0 ? 1 : 0;
  return FragmentVariant(
      "#define LIT " + std::to_string(lit) + "\n#define TEXTURED " + std::to_string(index % 2) + "\n",
      Shaders::kMeshFragment);
}

void MeshPassRenderer::LookUpUniforms(Variant& v) {
  const GlProgram& p = v.program;
  v.u = {p.Uniform("uViewProjection"),
         p.Uniform("uTexture"),
         p.Uniform("uLightDirection"),
         p.Uniform("uLight"),
         p.Uniform("uAmbient"),
         p.Uniform("uCameraPosition"),
         p.Uniform("uLit")};
  // Neither value matches a real pass or lit flag, so the next Use sends every uniform to the new
  // program.
  v.pass = 0;
  v.lit = -1;
}

void MeshPassRenderer::Start(bool everyProgram) {
  const size_t lit = VariantIndex(Shading::Lit, false);
  // Programs already started or built are passed over, so a second call with everyProgram adds
  // just the remaining ones.
  for (size_t index = 0; index < variants_.size(); ++index)
    if ((everyProgram || index == lit) && InUse(index) && variants_[index].program.Unbuilt())
      variants_[index].program.Start(Shaders::kMeshVertex, FragmentFor(index).c_str());
  // The buffer's name doubles as the mark that the geometry is uploaded; Forget zeroes it, so the
  // next Start uploads again.
  if (instanceBuffer_) return;  // the meshes are up already
  for (int index = 0; index < kMeshKindCount; ++index) {
    const MeshKind kind = static_cast<MeshKind>(index);
    meshes_[static_cast<size_t>(index)].Upload(BuildMesh(kind));
    if (HasCoarse(kind)) coarse_[static_cast<size_t>(index)].Upload(BuildCoarse(kind));
  }
  glGenBuffers(1, &instanceBuffer_);
}

// The board's own variant, so that a shader this GL refuses is told at start.
bool MeshPassRenderer::Finish(std::string& error) {
  Variant& lit = variants_[VariantIndex(Shading::Lit, false)];
  if (!lit.program.Finish(error)) return false;
  LookUpUniforms(lit);
  return true;
}

// True means a started program was taken up, even if it failed to build; false means none was
// waiting.
bool MeshPassRenderer::FinishOneMore() {
  for (size_t index = 0; index < variants_.size(); ++index) {
    Variant& v = variants_[index];
    if (!v.program.Started()) continue;
    if (v.program.BuildOnce(Shaders::kMeshVertex, FragmentFor(index), "mesh")) LookUpUniforms(v);
    // Makes the next Use bind its program afresh instead of relying on what was bound before the
    // build.
    current_ = nullptr;
    return true;
  }
  return false;
}

// Returns null when the variant cannot be built, and Draw then leaves that batch out.
MeshPassRenderer::Variant* MeshPassRenderer::Use(Shading shading, bool textured, const CameraPass& pass,
                                                 const SceneLight& light, const glm::mat4& viewProjection) {
  const size_t index = VariantIndex(shading, textured);
  Variant& v = variants_[index];
  if (!v.program.Id()) {
    if (!v.program.BuildOnce(Shaders::kMeshVertex, FragmentFor(index), "mesh")) return nullptr;
    LookUpUniforms(v);
  }
  if (&v != current_) {
    current_ = &v;
    glUseProgram(v.program.Id());
  }
  // Uniform values stay with their program, so a variant used by several batches of one pass gets
  // camera and light once.
  if (v.pass != passCount_) {
    v.pass = passCount_;
    glUniformMatrix4fv(v.u.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(v.u.lightDirection, 1, glm::value_ptr(light.direction));
    const glm::vec3 lightColor = light.color * light.intensity;
    glUniform3fv(v.u.light, 1, glm::value_ptr(lightColor));
    glUniform1f(v.u.ambient, light.ambient);
    glUniform3fv(v.u.cameraPosition, 1, glm::value_ptr(pass.position));
    glUniform1i(v.u.texture, 0);
  }
  const int lit = shading == Shading::Lit ? 1 : 0;
  // Lit and unlit batches share a folded program within one pass, so this is tracked apart from
  // the pass.
  if (folded_ && v.lit != lit) {
    v.lit = lit;
    glUniform1i(v.u.lit, lit);
  }
  return &v;
}

void MeshPassRenderer::Forget() {
  for (Variant& v : variants_) {
    v.program.Forget();
    v.pass = 0;
    v.lit = -1;
  }
  current_ = nullptr;
  for (GlMesh& mesh : meshes_) mesh.Forget();
  for (GlMesh& mesh : coarse_) mesh.Forget();
  instanceBuffer_ = 0;
  instanceCapacity_ = 0;
}

void MeshPassRenderer::Upload(const std::vector<InstanceData>& instances) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // Grows at least twofold: from 100, a need of 120 gives 200 and a need of 500 gives 500.
  if (instances.size() > instanceCapacity_)
    instanceCapacity_ = std::max<size_t>(instances.size(), 2 * instanceCapacity_);
  // Orphaning lets the driver hand out fresh storage instead of waiting on the last pass.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                  instances.data());
}

// Splits a batch so flushes fall near every flushEvery_ triangles, counting across batches. With a
// limit of 1000, 400 already counted and 100 instances of 12 triangles, it draws 50, flushes, then
// draws the other 50.
void MeshPassRenderer::DrawBatch(const GlMesh& mesh, int first, int count, int& drawCalls) {
  ++drawCalls;  // a batch, however many parts it is flushed in
  const int triangles = std::max(1, mesh.Triangles());
  while (count > 0) {
    int part = count;
    if (flushEvery_ > 0) {
      if (sinceFlush_ >= flushEvery_) {
        glFlush();
        sinceFlush_ = 0;
      }
      // At least one instance goes out even when a mesh exceeds the remaining budget; otherwise
      // the loop would not advance.
      part = std::clamp((flushEvery_ - sinceFlush_) / triangles, 1, count);
    }
    mesh.DrawInstanced(instanceBuffer_, first, part);
    sinceFlush_ += part * triangles;
    first += part;
    count -= part;
  }
}

// Zero tells the batcher to leave the text out.
float MeshPassRenderer::TextAspect(std::string_view s, TextCache& text) {
  const TextTexture* t = text.Get(s, kWorldTextPixels, true, true);
  return t && t->height > 0 ? float(t->width) / float(t->height) : 0.0f;
}

void MeshPassRenderer::Draw(const CameraPass& pass, const SceneLight& light, TextCache& text, int& drawCalls,
                            ScreenBox within, glm::ivec2 screen) {
  const glm::mat4 viewProjection = pass.projection * pass.view;
  // An empty box or one covering the whole screen turns culling off.
  const bool cull = !within.Empty() && !(within == ScreenBox{0, 0, screen.x, screen.y});
  if (cull) {
    keep_.resize(pass.meshes.size());
    for (size_t i = 0; i < pass.meshes.size(); ++i) {
      const MeshDraw& mesh = pass.meshes[i];
      const float aspect = mesh.mesh == MeshKind::Text ? TextAspect(mesh.text, text) : 1.0f;
      keep_[i] = MeshScreenBox(mesh, viewProjection, screen.x, screen.y, aspect).Overlaps(within) ? 1 : 0;
    }
  }
  batcher_.Build(
      pass.meshes, [&](std::string_view s) { return TextAspect(s, text); }, viewProjection, cull ? &keep_ : nullptr);
  if (batcher_.Batches().empty()) return;
  Upload(batcher_.Instances());

  // Each variant takes this pass's camera and light when first used in it.
  ++passCount_;
  // Other code may have bound its own program since the last pass.
  current_ = nullptr;
  glActiveTexture(GL_TEXTURE0);
  // WebGL refuses every draw while the target's own texture sits on a sampled
  // unit (a render target leaves it bound when made), even if never read.
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);

  for (const MeshBatch& batch : batcher_.Batches()) {
    switch (batch.layer) {
      case BatchLayer::Opaque:
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        break;
      case BatchLayer::Blended:
        glEnable(GL_BLEND);
        // Alpha stays as cleared, so a target's picture stays opaque where it is shown.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        // Still tested against opaque depth, but not written, so a translucent surface does not
        // hide what is drawn after it.
        glDepthMask(GL_FALSE);
        break;
      case BatchLayer::Additive:
        glEnable(GL_BLEND);
        // Adds colour scaled by alpha without dimming what is behind.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        break;
    }
    // Flat meshes are seen from both sides.
    if (batch.mesh == MeshKind::Quad || batch.mesh == MeshKind::Text) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);

    const bool textured = batch.mesh == MeshKind::Text;
    if (textured) {
      const TextTexture* t = text.Get(batch.text, kWorldTextPixels, true, true);
      if (!t) continue;
      glBindTexture(GL_TEXTURE_2D, t->texture);
    }
    if (!Use(batch.shading, textured, pass, light, viewProjection)) continue;
    // The batcher marks only kinds with HasCoarse as coarse, the same ones Start fills in coarse_.
    const GlMesh& mesh = (batch.coarse ? coarse_ : meshes_)[static_cast<size_t>(batch.mesh)];
    DrawBatch(mesh, batch.first, batch.count, drawCalls);
  }
  glBindVertexArray(0);
  // glClear obeys the depth mask, so leaving it off would make a later depth clear do nothing.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

}  // namespace Engine
