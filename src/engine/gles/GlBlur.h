#pragma once
// Two-pass (horizontal, then vertical) Gaussian blur, run at half or quarter
// resolution. Its scratch targets are kept between frames.
#include "engine/gles/Gl.h"

#include <array>
#include <memory>

#include "engine/gles/GlProgram.h"
#include "engine/gles/GlRenderTarget.h"

namespace Engine {

class GlBlur {
 public:
  GlBlur() = default;
  ~GlBlur();
  GlBlur(const GlBlur&) = delete;
  GlBlur& operator=(const GlBlur&) = delete;

  bool Init(std::string& error);
  // Drops every GL name without calling GL: the context is gone.
  void Forget();
  // Blurs `source` (width x height) by `radius` pixels of the source and
  // returns the texture holding the result, or 0 on failure. Leaves the
  // framebuffer binding changed; counts its draw calls.
  GLuint Blur(GLuint source, int width, int height, float radius, int& drawCalls);

  // 1 + 2 * taps weights of a normalised Gaussian, centre first.
  static int Weights(float radius, std::array<float, 33>& weights);

 private:
  void Pass(GLuint source, const GlRenderTarget& target, float stepX, float stepY, int taps,
            const std::array<float, 33>& weights, int& drawCalls);

  GlProgram program_;
  GLuint vao_ = 0;
  GLint sourceLocation_ = -1, stepLocation_ = -1, tapsLocation_ = -1, weightsLocation_ = -1;
  // half-resolution ping and pong, then quarter-resolution ping and pong
  std::array<GlRenderTarget, 4> scratch_;
};

}  // namespace Engine
