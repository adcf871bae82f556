#pragma once
// Draws a DrawList with OpenGL ES 3: the camera passes in order (into the
// screen or into lazily made render targets), then the interface.
#include <memory>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/gles/GlBlur.h"
#include "engine/gles/GlRenderTarget.h"
#include "engine/gles/MeshPassRenderer.h"
#include "engine/gles/TextCache.h"
#include "engine/gles/UiRenderer.h"

namespace Engine {

class GlRenderer {
 public:
  explicit GlRenderer(std::unique_ptr<TextRasterizer> rasterizer) : text_(std::move(rasterizer)) {}
  // Needs a current GLES 3 context; false (with `error`) when a shader fails.
  bool Init(std::string& error);
  TextCache& Text() { return text_; }

  // The GL context is gone (a phone took it while in the background, or the
  // browser dropped it): forgets every GL object name without calling GL.
  // Render draws nothing until OnContextRestored succeeds.
  void OnContextLost();
  // A new context is current: makes the programs, meshes, render targets and
  // text textures again from the engine's own data, so the next frame looks
  // as before. False (with `error`) when a shader fails.
  bool OnContextRestored(std::string& error);
  bool ContextLost() const { return lost_; }

  // Draws into the default framebuffer of `width` x `height` pixels.
  void Render(const DrawList& drawList, int width, int height);
  int LastDrawCalls() const { return drawCalls_; }
  // The default framebuffer's pixels, RGBA, top row first.
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const;

 private:
  void PrepareTargets(const std::vector<RenderTargetDesc>& descs);

  TextCache text_;
  MeshPassRenderer meshes_;
  UiRenderer ui_;
  GlBlur blur_;
  std::vector<std::unique_ptr<GlRenderTarget>> targets_;
  int drawCalls_ = 0;
  bool lost_ = false;
};

}  // namespace Engine
