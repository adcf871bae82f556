#include "engine/gles/GlRenderer.h"

#include <cstring>

namespace Engine {

bool GlRenderer::Init(std::string& error) {
  if (!meshes_.Init(error)) return false;
  if (!ui_.Init(error)) return false;
  if (!blur_.Init(error)) return false;
  return true;
}

void GlRenderer::OnContextLost() {
  lost_ = true;
  meshes_.Forget();
  ui_.Forget();
  blur_.Forget();
  text_.Forget();
  // Render targets are made again, at the sizes the next draw list asks for.
  for (auto& target : targets_) target->Forget();
}

bool GlRenderer::OnContextRestored(std::string& error) {
  if (!lost_) OnContextLost();
  if (!Init(error)) return false;
  lost_ = false;
  return true;
}

void GlRenderer::PrepareTargets(const std::vector<RenderTargetDesc>& descs) {
  if (targets_.size() > descs.size()) targets_.resize(descs.size());
  while (targets_.size() < descs.size()) targets_.push_back(std::make_unique<GlRenderTarget>());
  for (size_t i = 0; i < descs.size(); ++i)
    targets_[i]->Ensure(descs[i].width, descs[i].height, descs[i].depthBits > 0);
}

void GlRenderer::Render(const DrawList& drawList, int width, int height) {
  drawCalls_ = 0;
  if (lost_) return;
  PrepareTargets(drawList.renderTargets);

  SceneLight light;
  float length = glm::length(drawList.lightDirection);
  light.direction = length > 1e-6f ? drawList.lightDirection / length : glm::vec3(0, -1, 0);
  light.color = drawList.lightColor;
  light.intensity = drawList.lightIntensity;
  light.ambient = drawList.ambient;

  glDisable(GL_SCISSOR_TEST);
  // The first pass on the screen clears it; later ones only clear depth, so overlay cameras work.
  bool screenCleared = false;
  for (const CameraPass& pass : drawList.passes) {
    const glm::vec4& c = pass.clearColor;
    glDepthMask(GL_TRUE);
    glClearColor(c.r, c.g, c.b, c.a);
    if (pass.renderTarget >= 0) {
      size_t index = static_cast<size_t>(pass.renderTarget);
      if (index >= targets_.size() || !targets_[index]->Valid()) continue;
      targets_[index]->Bind();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, width, height);
      glClear(screenCleared ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      screenCleared = true;
    }
    meshes_.Draw(pass, light, text_, drawCalls_);
  }
  if (!screenCleared) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  ui_.Draw(drawList.ui, width, height, text_, targets_, blur_, drawCalls_);
  text_.EndFrame();
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const {
  if (width <= 0 || height <= 0) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  rgba.resize(rowBytes * static_cast<size_t>(height));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL reads bottom row first.
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + static_cast<size_t>(y) * rowBytes;
    uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * rowBytes;
    std::memcpy(row.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, row.data(), rowBytes);
  }
  return true;
}

}  // namespace Engine
