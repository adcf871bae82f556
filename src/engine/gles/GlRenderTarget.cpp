/*
 * Owns a texture that can be drawn into and later sampled, with depth if asked for. Ensure creates
 * or replaces the GL objects and remembers a refused size; Bind then directs drawing to them. Call
 * Ensure successfully before Bind, as without a framebuffer name Bind would select the default
 * framebuffer.
 */
#include "engine/gles/GlRenderTarget.h"

#include <string>

#include "engine/Logger.h"

namespace Engine {

GlRenderTarget::~GlRenderTarget() { Release(); }

// Needs the context current. The refused size survives this, since Ensure also releases before
// each new attempt.
void GlRenderTarget::Release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = texture_ = depth_ = 0;
  width_ = height_ = 0;
}

void GlRenderTarget::Forget() {
  framebuffer_ = texture_ = depth_ = 0;
  width_ = height_ = 0;
  // A new context may accept a size the old one refused.
  failedWidth_ = failedHeight_ = -1;
}

// A change of `withDepth` also remakes the target, even at the same size. Remaking loses the
// picture and changes the texture name, so fetch Texture() again afterwards.
bool GlRenderTarget::Ensure(int width, int height, bool withDepth) {
  if (framebuffer_ && width == width_ && height == height_ && withDepth == withDepth_) return true;
  // A size the driver refused once is not retried every frame.
  if (!framebuffer_ && width == failedWidth_ && height == failedHeight_) return false;
  Release();
  if (width <= 0 || height <= 0) return false;

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Only storage is allocated; the pixels are undefined until something is drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // GL's default minifying filter expects mipmaps, and without them the texture would count as
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  if (withDepth) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LogWarning("Render target " + std::to_string(width) + "x" + std::to_string(height) + " is incomplete (status " +
               std::to_string(status) + "); it will not be drawn");
    Release();
    failedWidth_ = width;
    failedHeight_ = height;
    return false;
  }
  // Recorded only on success, so the early return above matches complete targets alone.
  width_ = width;
  height_ = height;
  withDepth_ = withDepth;
  return true;
}

void GlRenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // The viewport is not part of the framebuffer's state, so it is set with every bind; otherwise
  // drawing would keep the previous target's size.
  glViewport(0, 0, width_, height_);
}

}  // namespace Engine
