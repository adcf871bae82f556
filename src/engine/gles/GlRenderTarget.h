#pragma once
// An offscreen framebuffer: RGBA8 colour texture plus an optional 24-bit depth
// buffer. Recreated only when its size changes.
#include "engine/gles/Gl.h"

namespace Engine {

class GlRenderTarget {
 public:
  GlRenderTarget() = default;
  ~GlRenderTarget();
  GlRenderTarget(const GlRenderTarget&) = delete;
  GlRenderTarget& operator=(const GlRenderTarget&) = delete;

  // Makes the target `width` x `height`; false when the driver refuses.
  bool Ensure(int width, int height, bool withDepth);
  void Bind() const;
  // Drops the names without calling GL: their context is gone. The next
  // Ensure makes the target again.
  void Forget();
  bool Valid() const { return framebuffer_ != 0; }
  GLuint Texture() const { return texture_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Release();

  GLuint framebuffer_ = 0, texture_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  int failedWidth_ = -1, failedHeight_ = -1;
  bool withDepth_ = false;
};

}  // namespace Engine
