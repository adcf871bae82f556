#pragma once
// Two-pass (horizontal, then vertical) Gaussian blur, run at half or quarter
// resolution. Its scratch targets are kept between frames.
#include "engine/gles/Gl.h"

#include <array>
#include <cstdint>
#include <memory>

#include "engine/gles/GlProgram.h"
#include "engine/gles/GlRenderTarget.h"

namespace Engine {

// Blurs stronger than this many pixels run at a quarter of the size each way.
inline constexpr float kQuarterBlur = 8.0f;

class GlBlur {
 public:
  GlBlur() = default;
  ~GlBlur();
  GlBlur(const GlBlur&) = delete;
  GlBlur& operator=(const GlBlur&) = delete;

  // Starts its program without waiting for it; Finish waits.
  void Start();
  bool Finish(std::string& error);
  // Drops every GL name without calling GL: the context is gone.
  void Forget();
  // Blurs `source` by `radius` pixels of the picture it shows and returns the
  // texture holding the result, or 0 on failure. A source already drawn
  // `Reduction()` times smaller is blurred at its own size. The result for
  // the same picture and radius is kept, so a still backdrop is blurred once.
  // Leaves the framebuffer binding changed; counts its draw calls.
  GLuint Blur(const GlRenderTarget& source, float radius, int& drawCalls);

  // 1 + 2 * taps weights of a normalised Gaussian, centre first.
  static int Weights(float radius, std::array<float, 33>& weights);

 private:
  void BeginPasses();
  GLuint BlurAtSize(GLuint source, int width, int height, float radius, int& drawCalls);
  GLuint BlurDownsampled(GLuint source, int width, int height, float radius, int& drawCalls);
  void Pass(GLuint source, const GlRenderTarget& target, float stepX, float stepY, int taps,
            const std::array<float, 33>& weights, int& drawCalls);

  GlProgram program_;
  GLuint vao_ = 0;
  GLint sourceLocation_ = -1, stepLocation_ = -1, tapsLocation_ = -1, weightsLocation_ = -1;
  // half-resolution ping and pong, then quarter-resolution ping and pong
  std::array<GlRenderTarget, 4> scratch_;
  struct {
    uint64_t picture = 0;
    float radius = 0.0f;
    GLuint result = 0;
  } kept_;
};

}  // namespace Engine
