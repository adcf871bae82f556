/*
 * Blurs a render target's texture with a separable Gaussian, drawn in passes through scratch
 * targets. Start and then Finish must have succeeded before Blur, which picks a route by the
 * source's reduction: one already small is blurred at its own size, others are shrunk first. The
 * returned texture belongs to a scratch target, so a later blur may overwrite it.
 */
#include "engine/gles/GlBlur.h"

#include <algorithm>
#include <cmath>

#include "engine/gles/Shaders.h"

namespace Engine {

GlBlur::~GlBlur() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlBlur::Start() {
  if (program_.Unbuilt()) program_.Start(Shaders::kBlurVertex, Shaders::kBlurFragment);
  if (!vao_) glGenVertexArrays(1, &vao_);
}

bool GlBlur::Finish(std::string& error) {
  if (!program_.Finish(error)) return false;
  sourceLocation_ = program_.Uniform("uSource");
  stepLocation_ = program_.Uniform("uStep");
  tapsLocation_ = program_.Uniform("uTaps");
  weightsLocation_ = program_.Uniform("uWeights");
  return true;
}

void GlBlur::Forget() {
  // The kept texture name died with the context, so no later picture may match it.
  kept_ = {};
  program_.Forget();
  vao_ = 0;
  for (GlRenderTarget& target : scratch_) target.Forget();
}

int GlBlur::Weights(float radius, std::array<float, 33>& weights) {
  weights.fill(0.0f);
  // Radius 2.3 gives 3 taps; the cap of 32 keeps the last index inside the 33 weights.
  int taps = std::clamp(static_cast<int>(std::ceil(radius)), 0, 32);
  if (taps == 0) {
    weights[0] = 1.0f;
    return 0;
  }
  // The kernel reaches two standard deviations at `radius`.
  float sigma = std::max(radius * 0.5f, 0.5f);
  float sum = 0.0f;
  for (int i = 0; i <= taps; ++i) {
    weights[static_cast<size_t>(i)] = std::exp(-float(i * i) / (2.0f * sigma * sigma));
    // A weight other than the centre's is used on both sides, so it counts twice. Radius 3 gives
    // sigma 1.5 and a sum near 3.69, hence final weights of about 0.27, 0.22, 0.11 and 0.04.
    sum += (i == 0 ? 1.0f : 2.0f) * weights[static_cast<size_t>(i)];
  }
  for (int i = 0; i <= taps; ++i) weights[static_cast<size_t>(i)] /= sum;
  return taps;
}

void GlBlur::Pass(GLuint source, const GlRenderTarget& target, float stepX, float stepY, int taps,
                  const std::array<float, 33>& weights, int& drawCalls) {
  target.Bind();
  glBindTexture(GL_TEXTURE_2D, source);
  glUniform2f(stepLocation_, stepX, stepY);
  glUniform1i(tapsLocation_, taps);
  glUniform1fv(weightsLocation_, 33, weights.data());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls;
}

GLuint GlBlur::Blur(const GlRenderTarget& target, float radius, int& drawCalls) {
  const int width = target.Width(), height = target.Height();
  if (!vao_ || width <= 0 || height <= 0) return 0;
  // Picture 0 never matches. One entry is enough, as another blur may reuse the scratch texture
  // that holds this result.
  if (target.Picture() != 0 && kept_.picture == target.Picture() && kept_.radius == radius) return kept_.result;
  const GLuint source = target.Texture();
  GLuint result = 0;
  // The radius is in full-size pixels: 12 on a source reduced 4 times becomes 3 of its own texels.
  if (target.Reduction() > 1) result = BlurAtSize(source, width, height, radius / float(target.Reduction()), drawCalls);
  else result = BlurDownsampled(source, width, height, radius, drawCalls);
  // A failure is stored as picture 0, so the next call tries again.
  kept_ = {result ? target.Picture() : 0, radius, result};
  return result;
}

void GlBlur::BeginPasses() {
  glUseProgram(program_.Id());
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(sourceLocation_, 0);
  // Each pass must replace its target's pixels, without mixing, depth rejection or clipping.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
}

GLuint GlBlur::BlurAtSize(GLuint source, int width, int height, float radius, int& drawCalls) {
  GlRenderTarget& ping = scratch_[2];
  GlRenderTarget& pong = scratch_[3];
  if (!ping.Ensure(width, height, false) || !pong.Ensure(width, height, false)) return 0;
  BeginPasses();
  std::array<float, 33> weights{};
  const int taps = Weights(radius, weights);
  Pass(source, ping, 1.0f / float(width), 0.0f, taps, weights, drawCalls);
  Pass(ping.Texture(), pong, 0.0f, 1.0f / float(height), taps, weights, drawCalls);
  glBindVertexArray(0);
  return pong.Texture();
}

GLuint GlBlur::BlurDownsampled(GLuint source, int width, int height, float radius, int& drawCalls) {
  // Small blurs keep half resolution; larger ones can afford a quarter.
  const bool quarter = radius > kQuarterBlur && width >= 16 && height >= 16;
  const int factor = quarter ? 4 : 2;
  const int w = std::max(1, width / factor), h = std::max(1, height / factor);

  // Each resolution has its own pair, so mixing both in a frame reallocates nothing.
  GlRenderTarget& half = scratch_[0];
  GlRenderTarget& ping = quarter ? scratch_[2] : scratch_[0];
  GlRenderTarget& pong = quarter ? scratch_[3] : scratch_[1];
  if (quarter && !half.Ensure(std::max(1, width / 2), std::max(1, height / 2), false)) return 0;
  if (!ping.Ensure(w, h, false) || !pong.Ensure(w, h, false)) return 0;

  BeginPasses();
  // With no step, no taps and a centre weight of 1, a pass only copies, resized to its target.
  std::array<float, 33> copy{};
  copy[0] = 1.0f;
  // Halving in steps keeps every source pixel in the average.
  GLuint downsampled = source;
  if (quarter) {
    Pass(source, half, 0, 0, 0, copy, drawCalls);
    downsampled = half.Texture();
  }
  Pass(downsampled, ping, 0, 0, 0, copy, drawCalls);

  std::array<float, 33> weights{};
  // At radius 12 an 800-wide source goes to 400, then 200, and is blurred there by 12 / 4 = 3
  // texels.
  int taps = Weights(radius / float(factor), weights);
  Pass(ping.Texture(), pong, 1.0f / float(w), 0.0f, taps, weights, drawCalls);
  Pass(pong.Texture(), ping, 0.0f, 1.0f / float(h), taps, weights, drawCalls);
  glBindVertexArray(0);
  return ping.Texture();
}

}  // namespace Engine
