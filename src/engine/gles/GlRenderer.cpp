#include "engine/gles/GlRenderer.h"

#include <algorithm>
#include <cstring>

namespace Engine {

void GlRenderer::Start(bool everyProgram) {
  meshes_.Start(everyProgram);
  ui_.Start(everyProgram);
  blur_.Start();
  if (compiled_) glDeleteSync(compiled_);
  compiled_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

bool GlRenderer::CompilesDone() {
  if (!compiled_) return true;
  GLint status = GL_SIGNALED;
  glGetSynciv(compiled_, GL_SYNC_STATUS, 1, nullptr, &status);
  if (status != GL_SIGNALED) return false;
  glDeleteSync(compiled_);
  compiled_ = nullptr;
  return true;
}

bool GlRenderer::Finish(std::string& error, bool everyStarted) {
  if (compiled_) glDeleteSync(compiled_);
  compiled_ = nullptr;
  // A multisampled screen cannot take a copy of the single-sampled canvas.
  GLint samples = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLES, &samples);
  canvasAllowed_ = samples == 0;
  if (!meshes_.Finish(error) || !ui_.Finish(error) || !blur_.Finish(error)) return false;
  if (everyStarted) {
    meshes_.FinishStarted();
    ui_.FinishStarted();
  }
  // The programs of the first frames are built; Mesa then frees its compiler's memory (about 6 MiB).
  GlProgram::ReleaseCompiler();
  return true;
}

bool GlRenderer::InitForFirstFrame(std::string& error) {
  GlProgram::HoldCompiler(true);
  Start(false);
  if (!Finish(error)) {
    GlProgram::HoldCompiler(false);
    glReleaseShaderCompiler();
    return false;
  }
  restPending_ = true;
  return true;
}

bool GlRenderer::BuildTheRest() {
  if (!restPending_) return false;
  restPending_ = false;
  meshes_.Start(true);
  ui_.Start(true);
  meshes_.FinishStarted();  // a failure is logged, and what it draws is left out
  ui_.FinishStarted();
  GlProgram::HoldCompiler(false);
  glReleaseShaderCompiler();
  return true;
}

void GlRenderer::OnContextLost() {
  lost_ = true;
  compiled_ = nullptr;
  meshes_.Forget();
  ui_.Forget();
  blur_.Forget();
  text_.Forget();
  hasPrevious_ = false;
  screenHeld_ = false;
  // Render targets are made again, at the sizes the next draw list asks for.
  for (auto& target : targets_) target->Forget();
  canvas_.Forget();
}

bool GlRenderer::OnContextRestored(std::string& error) {
  if (!lost_) OnContextLost();
  if (!Init(error)) return false;
  lost_ = false;
  return true;
}

// A target shown only through a strong blur is drawn at a quarter of its
// size each way: the blur looks the same and costs a sixteenth.
int GlRenderer::Reduction(const DrawList& drawList, int target) {
  bool shown = false;
  for (const UiDraw& item : drawList.ui) {
    if (item.kind != UiKind::Texture || item.renderTarget != target) continue;
    if (item.blur <= kQuarterBlur) return 1;
    shown = true;
  }
  return shown ? 4 : 1;
}

void GlRenderer::PrepareTargets(const DrawList& drawList) {
  const std::vector<RenderTargetDesc>& descs = drawList.renderTargets;
  if (targets_.size() > descs.size()) targets_.resize(descs.size());
  while (targets_.size() < descs.size()) targets_.push_back(std::make_unique<GlRenderTarget>());
  targetIds_.resize(descs.size(), 0);
  for (size_t i = 0; i < descs.size(); ++i) {
    GlRenderTarget& target = *targets_[i];
    if (targetIds_[i] != descs[i].id) target.ForgetPicture();
    targetIds_[i] = descs[i].id;
    const int reduction = Reduction(drawList, static_cast<int>(i));
    target.Ensure(std::max(1, descs[i].width / reduction), std::max(1, descs[i].height / reduction),
                  descs[i].depthBits > 0);
    target.SetReduction(reduction);
  }
}

FrameChanges GlRenderer::Changes(const DrawList& drawList, int width, int height, bool held) {
  ChangeInput input;
  input.width = width;
  input.height = height;
  input.textAspect = [this](std::string_view s) { return WorldTextAspect(s); };
  input.uiBounds = [this](const UiDraw& item) { return UiRenderer::Bounds(item, text_); };
  input.heldTargets.resize(targets_.size());
  for (size_t i = 0; i < targets_.size(); ++i)
    input.heldTargets[i] = partialRedraw_ && hasPrevious_ && targets_[i]->Valid() && targets_[i]->Picture() != 0;
  FrameChanges changes = FindChanges(partialRedraw_ && hasPrevious_ && held ? &previous_ : nullptr, drawList, input);
  for (size_t i = 0; i < targets_.size(); ++i)
    if (!targets_[i]->Valid()) changes.redrawnTargets[i] = false;
  return changes;
}

float GlRenderer::WorldTextAspect(std::string_view s) {
  const TextTexture* t = text_.Get(s, kWorldTextPixels, true, true);
  return t && t->height > 0 ? float(t->width) / float(t->height) : 0.0f;
}

// The list's screen inside the window: the whole window unless the list
// places itself, and then only where the placement fits.
ScreenBox GlRenderer::PlacementIn(const DrawList& drawList, int width, int height) {
  const ScreenPlacement& p = drawList.placement;
  if (p.width <= 0 || p.height <= 0 || p.x < 0 || p.y < 0 || p.x + p.width > width || p.y + p.height > height)
    return {0, 0, width, height};
  return {p.x, p.y, p.x + p.width, p.y + p.height};
}

void GlRenderer::Render(const DrawList& drawList, int windowWidth, int windowHeight) {
  drawCalls_ = 0;
  if (lost_) return;
  meshes_.BeginFrame();
  PrepareTargets(drawList);

  SceneLight light;
  float length = glm::length(drawList.lightDirection);
  light.direction = length > 1e-6f ? drawList.lightDirection / length : glm::vec3(0, -1, 0);
  light.color = drawList.lightColor;
  light.intensity = drawList.lightIntensity;
  light.ambient = drawList.ambient;

  // The list draws its own screen (a column of a wider window, or all of it);
  // the window round it shows the backdrop.
  const ScreenBox placed = PlacementIn(drawList, windowWidth, windowHeight);
  const int width = placed.x1 - placed.x0, height = placed.y1 - placed.y0;
  const bool banded = width != windowWidth || height != windowHeight;
  const glm::vec4 backdrop = drawList.placement.backdrop;

  // The whole picture lives in the canvas; only the part that changed since
  // the last frame is drawn into it, scissored, and the canvas is then copied
  // to the screen, whose back buffer holds nothing after a swap.
  const bool direct = screenKeepsPicture_;
  const bool canvas = !direct && canvasAllowed_ && canvas_.Ensure(width, height, true);
  const bool held =
      direct ? screenHeld_ && heldWindow_ == glm::ivec2(windowWidth, windowHeight) && heldPlacement_ == placed
             : canvas && canvas_.Picture() != 0 && canvas_.Width() == width && canvas_.Height() == height;
  FrameChanges changes = Changes(drawList, width, height, held);
  const ScreenDamage damage = std::move(changes.screen);
  redrawnTargets_ = std::move(changes.redrawnTargets);
  const GLuint screen = canvas ? canvas_.Framebuffer() : 0;
  // Drawn straight into the window, the list's pixels sit at the placement's corner.
  const glm::ivec2 origin = canvas ? glm::ivec2(0) : glm::ivec2(placed.x0, placed.y0);

  // Targets first: the screen's boxes may each show them.
  for (const CameraPass& pass : drawList.passes) {
    const size_t index = static_cast<size_t>(pass.renderTarget);
    if (pass.renderTarget < 0 || index >= targets_.size() || !redrawnTargets_[index]) continue;
    GlRenderTarget& target = *targets_[index];
    glDisable(GL_SCISSOR_TEST);
    target.Bind();
    target.NewPicture();
    glDepthMask(GL_TRUE);
    glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    meshes_.Draw(pass, light, text_, drawCalls_);
  }
  // A window drawn anew round a column gets its bands first.
  const bool drawBands = banded && (canvas || !held);
  if (drawBands) ClearWindow(backdrop);
  // Each changed box of the screen is drawn whole, scissored to it.
  for (const ScreenBox& box : damage.Boxes()) {
    auto bindScreen = [&] {
      glBindFramebuffer(GL_FRAMEBUFFER, screen);
      glViewport(origin.x, origin.y, width, height);
      glEnable(GL_SCISSOR_TEST);
      glScissor(box.x0 + origin.x, box.y0 + origin.y, box.x1 - box.x0, box.y1 - box.y0);
    };
    // The first pass on the screen clears it; later ones only clear depth, so overlay cameras work.
    bool screenCleared = false;
    for (const CameraPass& pass : drawList.passes) {
      if (pass.renderTarget >= 0) continue;
      const glm::vec4& c = pass.clearColor;
      bindScreen();
      glDepthMask(GL_TRUE);
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(screenCleared ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      screenCleared = true;
      meshes_.Draw(pass, light, text_, drawCalls_, box, {width, height});
    }
    if (!screenCleared) {
      bindScreen();
      glClearColor(backdrop.r, backdrop.g, backdrop.b, backdrop.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    ui_.Draw(drawList.ui, width, height, text_, targets_, blur_, drawCalls_, screen, box, origin);
  }
  glDisable(GL_SCISSOR_TEST);
  if (canvas) {
    canvas_.NewPicture();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas_.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, placed.x0, placed.y0, placed.x1, placed.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // What changed, in the window's pixels, for a backend that shows only that.
  lastDamage_.Clear();
  if (drawBands) lastDamage_.Add({0, 0, windowWidth, windowHeight});
  for (const ScreenBox& box : damage.Boxes())
    lastDamage_.Add({box.x0 + placed.x0, box.y0 + placed.y0, box.x1 + placed.x0, box.y1 + placed.y0});
  if (direct) {
    screenHeld_ = true;
    heldWindow_ = {windowWidth, windowHeight};
    heldPlacement_ = placed;
  }
  previous_ = drawList;  // copy-assignment reuses last frame's storage
  hasPrevious_ = true;
  text_.EndFrame();
}

void GlRenderer::ClearWindow(glm::vec4 colour) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(colour.r, colour.g, colour.b, colour.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
