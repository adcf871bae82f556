/*
 * Draws a list of interface items into a framebuffer, later items over earlier ones. Start must
 * have made the vertex array before Draw does anything. Draw sets up blending and scissor, skips
 * items outside the scissor box and hands the rest to the method for their kind, which gets a
 * program from Use, sets its uniforms and calls Quad. current_, textBound_ and drawnBox_ remember
 * GL state from item to item, so other GL work in the middle of a list must be followed by
 * BeginState. Screen coordinates run upwards, as GL's do.
 */
#include "engine/gles/UiRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/gles/Shaders.h"

namespace Engine {
namespace {

// The kinds of item, each with a program of its own (KIND in the fragment shader).
enum Kind : int { kPanel = 0, kRing = 1, kTextured = 2, kFill = 3 };
constexpr float kEdge = 1.0f;  // pixels added round shapes for their anti-aliased rim

// A clip without positive width and height means no clip at all, not an empty one.
bool HasClip(const glm::vec4& clip) { return clip.z > 0.0f && clip.w > 0.0f; }

// Edges that only touch do not count: a rect from 10 to 15 misses a box that starts at 15.
bool Covers(const glm::vec4& r, const ScreenBox& box) {
  return r.x < float(box.x1) && r.x + r.z > float(box.x0) && r.y < float(box.y1) && r.y + r.w > float(box.y0);
}

}  // namespace

UiRenderer::~UiRenderer() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (blank_) glDeleteTextures(1, &blank_);
}

// When folded, textured items share the panel's program, so going from one to the other changes a
// uniform and not the program.
int UiRenderer::ProgramFor(int kind) const { return folded_ && kind == kTextured ? kPanel : kind; }

std::string UiRenderer::FragmentFor(int program) const {
  // 4 selects the shared variant. It is not in the enum because it is compiled into the panel's
  // slot.
  const int kind = folded_ && program == kPanel ? 4 : program;
  return FragmentVariant("#define KIND " + std::to_string(kind) + "\n", Shaders::kUiFragment);
}

// Locations belong to one linked program, so they are looked up again after a build. The -1
// matches neither 0 nor 1, which makes Use send uTextured afresh.
void UiRenderer::LookUpUniforms(Kind& k) {
  const GlProgram& p = k.program;
  k.u = {p.Uniform("uRect"),         p.Uniform("uScreen"),  p.Uniform("uUV"),       p.Uniform("uColor"),
         p.Uniform("uOutlineColor"), p.Uniform("uShape"),   p.Uniform("uRadius"),   p.Uniform("uOutline"),
         p.Uniform("uFill"),         p.Uniform("uTexture"), p.Uniform("uCoverage"), p.Uniform("uTextured")};
  k.textured = -1;
}

void UiRenderer::Start(bool everyProgram) {
  for (int kind = 0; kind < kKinds; ++kind)
    if ((everyProgram || kind == kPanel) && InUse(kind) && kinds_[static_cast<size_t>(kind)].program.Unbuilt())
      kinds_[static_cast<size_t>(kind)].program.Start(Shaders::kUiVertex, FragmentFor(kind).c_str());
  if (!vao_) glGenVertexArrays(1, &vao_);
  if (folded_ && !blank_) {
    // Made as TextCache makes a line's texture, and as seldom a power of two
    // wide or high as a line is (llvmpipe's code is chosen by that too).
    const std::array<uint8_t, 9> none{};
    glGenTextures(1, &blank_);
    glBindTexture(GL_TEXTURE_2D, blank_);
    // Rows of 3 bytes are packed: at an alignment of 4, GL would read 4 + 4 + 3 = 11 bytes from an
    // array of 9.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 3, 3, 0, GL_RED, GL_UNSIGNED_BYTE, none.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

// One kind, so that a shader this GL refuses is told at start; the others
// are finished (or built) when first drawn.
bool UiRenderer::Finish(std::string& error) {
  Kind& panel = kinds_[kPanel];
  if (!panel.program.Finish(error)) return false;
  LookUpUniforms(panel);
  return true;
}

// Handles at most one started program a call, so a caller can spread the waiting over frames. True
// means one was dealt with, even if its build failed; false means none was waiting.
bool UiRenderer::FinishOneMore() {
  for (int kind = 0; kind < kKinds; ++kind) {
    Kind& k = kinds_[static_cast<size_t>(kind)];
    if (!k.program.Started()) continue;
    if (k.program.BuildOnce(Shaders::kUiVertex, FragmentFor(kind), "interface")) LookUpUniforms(k);
    current_ = -1;
    return true;
  }
  return false;
}

// Returns the uniforms of the program for a kind, building it if need be, or null when it cannot
// be built, in which case the callers draw nothing. The screen size is sent at each switch, since
// it may have changed since the program was last used.
const UiRenderer::Uniforms* UiRenderer::Use(int kind) {
  const int program = ProgramFor(kind);
  Kind& k = kinds_[static_cast<size_t>(program)];
  if (!k.program.Id()) {
    if (!k.program.BuildOnce(Shaders::kUiVertex, FragmentFor(program), "interface")) return nullptr;
    LookUpUniforms(k);
    current_ = -1;
  }
  if (program != current_) {
    current_ = program;
    glUseProgram(k.program.Id());
    glUniform1i(k.u.texture, 0);
    glUniform2f(k.u.screen, float(width_), float(height_));
  }
  if (folded_ && program == kPanel) {
    const int textured = kind == kTextured ? 1 : 0;
    // A program keeps its uniform values while others are in use, so the last value sent is
    // remembered per program.
    if (k.textured != textured) {
      k.textured = textured;
      glUniform1i(k.u.textured, textured);
    }
    // A panel in the shared program gets the blank single-channel texture unless a text line's is
    // still bound, so it is not drawn with a render target bound.
    if (!textured && !textBound_) {
      glBindTexture(GL_TEXTURE_2D, blank_);
      textBound_ = true;
    }
  }
  return &k.u;
}

// vao_ and blank_ are zeroed without a delete call; Start then makes them anew and the destructor
// passes over them.
void UiRenderer::Forget() {
  for (Kind& k : kinds_) k.program.Forget();
  vao_ = 0;
  blank_ = 0;
}

// Sets the state the items rely on, at the start of Draw and again after a blur. framebuffer_,
// origin_ and scissor_ must hold this frame's values first.
void UiRenderer::BeginState(int width, int height) {
  width_ = width;
  height_ = height;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(origin_.x, origin_.y, width, height);
  Scissor({});
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Expects colours already multiplied by their alpha: a source of 0.5 at alpha 0.5 over 0.2 gives
  // 0.5 + 0.2 * 0.5 = 0.6.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  current_ = -1;  // the next item chooses its program
  textBound_ = false;
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
}

// The frame's scissor, narrowed to an item's clip when it has one.
void UiRenderer::Scissor(const glm::vec4& clip) {
  // The result is kept in drawnBox_ in screen coordinates, for Panel; origin_ is added only for
  // GL. A frame scissor of 0..100 both ways and a clip at 80, 20 sized 50 by 30 give 80..100 by
  // 20..50.
  ScreenBox box = scissor_;
  if (HasClip(clip)) {
    // Converting a float that int cannot hold is undefined, so non-finite values become 0 and huge
    // ones are clamped; the sum of two still fits.
    auto pixel = [](float v) { return std::isfinite(v) ? int(std::clamp(v, -1e6f, 1e6f)) : 0; };
    ScreenBox own{pixel(clip.x), pixel(clip.y), pixel(clip.x) + pixel(clip.z), pixel(clip.y) + pixel(clip.w)};
    if (box.Empty()) box = own;
    else box = {std::max(box.x0, own.x0), std::max(box.y0, own.y0), std::min(box.x1, own.x1), std::min(box.y1, own.y1)};
    // Boxes that do not meet would give a negative size, which glScissor rejects, leaving the
    // previous box in force. A size of zero draws nothing.
    box.x1 = std::max(box.x1, box.x0);
    box.y1 = std::max(box.y1, box.y0);
  } else if (box.Empty()) {
    drawnBox_ = {0, 0, width_, height_};
    // Placed inside a larger framebuffer, the items stay inside their screen.
    if (origin_ == glm::ivec2(0)) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    box = drawnBox_;
  }
  drawnBox_ = box;
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x0 + origin_.x, box.y0 + origin_.y, box.x1 - box.x0, box.y1 - box.y0);
}

void UiRenderer::Draw(const std::vector<UiDraw>& items, int width, int height, TextCache& text,
                      const std::vector<std::unique_ptr<GlRenderTarget>>& targets, GlBlur& blur, int& drawCalls,
                      GLuint framebuffer, ScreenBox scissor, glm::ivec2 origin) {
  if (items.empty() || !vao_) return;
  drawCalls_ = 0;
  framebuffer_ = framebuffer;
  origin_ = origin;
  scissor_ = scissor;
  BeginState(width, height);
  for (const UiDraw& item : items) {
    // Scissored to a box, items wholly outside it are not drawn at all.
    if (!scissor.Empty() && !Covers(Bounds(item, text), scissor)) continue;
    if (item.kind == UiKind::Texture) {
      const bool known = item.renderTarget >= 0 && static_cast<size_t>(item.renderTarget) < targets.size();
      const GlRenderTarget* target = known ? targets[static_cast<size_t>(item.renderTarget)].get() : nullptr;
      if (!target || !target->Valid()) continue;
      GLuint texture = target->Texture();
      if (item.blur > 0.0f) {
        glDisable(GL_SCISSOR_TEST);  // the blur fills its own targets whole
        GLuint blurred = blur.Blur(*target, item.blur, drawCalls);
        // The blur draws to targets of its own, so all state is set again. If it returns 0, the
        // sharp texture is drawn.
        BeginState(width, height);
        if (blurred) texture = blurred;
      }
      Scissor(item.clip);
      Texture(item, texture);
      continue;
    }
    Scissor(item.clip);
    switch (item.kind) {
      case UiKind::Panel: Panel(item); break;
      case UiKind::Ring: Ring(item); break;
      case UiKind::Text: Text(item, text); break;
      case UiKind::Texture: break;
    }
  }
  // Scissor test, vertex array and blending are switched off again; depth test, depth writes and
  // culling were turned off too and stay so.
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  drawCalls += drawCalls_;
}

// Draws with the program that current_ names, so a successful Use must come first. The rectangle
// travels in uniforms, and no vertex buffer is filled.
void UiRenderer::Quad(glm::vec4 rect, glm::vec4 uv) {
  const Uniforms& u = kinds_[static_cast<size_t>(current_)].u;
  glUniform4f(u.rect, rect.x, rect.y, rect.z, rect.w);
  glUniform4f(u.uv, uv.x, uv.y, uv.z, uv.w);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++drawCalls_;
}

void UiRenderer::Panel(const UiDraw& item) {
  const glm::vec4& r = item.rect;
  if (r.z <= 0.0f || r.w <= 0.0f) return;
  glm::vec2 half{r.z * 0.5f, r.w * 0.5f};
  // A square panel over every pixel the scissor lets through (a screen's
  // shade) has full coverage there: a plain fill, which a software rasteriser
  // pays far less for per pixel than the rounded-box distance.
  const bool square = item.cornerRadius <= 0.0f && (item.outline <= 0.0f || item.outlineColor.a <= 0.0f);
  // Each edge must lie at least half a pixel outside the box. For a box from 0 to 800, a panel
  // from -1 to 801 passes (-0.5 <= 0 and 800.5 >= 800), while one from exactly 0 to 800 takes the
  // rounded-box path.
  const float inset = 0.5f;
  if (square && r.x + inset <= float(drawnBox_.x0) && r.y + inset <= float(drawnBox_.y0) &&
      r.x + r.z - inset >= float(drawnBox_.x1) && r.y + r.w - inset >= float(drawnBox_.y1)) {
    const Uniforms* u = Use(kFill);
    if (!u) return;
    glUniform4f(u->color, item.color.r, item.color.g, item.color.b, item.color.a);
    Quad({float(drawnBox_.x0), float(drawnBox_.y0), float(drawnBox_.x1 - drawnBox_.x0),
          float(drawnBox_.y1 - drawnBox_.y0)},
         {0, 0, 1, 1});
    return;
  }
  const Uniforms* u = Use(kPanel);
  if (!u) return;
  glUniform4f(u->color, item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform4f(u->outlineColor, item.outlineColor.r, item.outlineColor.g, item.outlineColor.b, item.outlineColor.a);
  glUniform4f(u->shape, r.x + half.x, r.y + half.y, half.x, half.y);
  // The radius cannot pass half the shorter side: a panel 100 by 20 with radius 30 is drawn with
  // 10.
  glUniform1f(u->radius, std::clamp(item.cornerRadius, 0.0f, std::min(half.x, half.y)));
  glUniform1f(u->outline, std::max(item.outline, 0.0f));
  Quad({r.x - kEdge, r.y - kEdge, r.z + 2 * kEdge, r.w + 2 * kEdge}, {0, 0, 1, 1});
}

void UiRenderer::Ring(const UiDraw& item) {
  const glm::vec4& r = item.rect;
  float outer = std::min(r.z, r.w) * 0.5f;
  if (outer <= 0.0f) return;
  // Thickness is a share of the outer radius: a 40 by 60 rect has outer 20, and 0.25 leaves inner
  // 15. uShape carries these two radii, where Panel puts half sizes.
  float inner = outer * (1.0f - std::clamp(item.ringThickness, 0.0f, 1.0f));
  glm::vec2 centre{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
  const Uniforms* u = Use(kRing);
  if (!u) return;
  glUniform4f(u->color, item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform4f(u->outlineColor, item.outlineColor.r, item.outlineColor.g, item.outlineColor.b, item.outlineColor.a);
  glUniform4f(u->shape, centre.x, centre.y, outer, inner);
  glUniform1f(u->fill, std::clamp(item.fill, 0.0f, 1.0f));
  Quad({centre.x - outer - kEdge, centre.y - outer - kEdge, 2 * (outer + kEdge), 2 * (outer + kEdge)}, {0, 0, 1, 1});
}

// Calls line with the texture and rectangle of each line that has one. Text and Bounds both go
// through here, so what is culled agrees with what is drawn.
template <class Line>
void UiRenderer::LayOutText(const UiDraw& item, TextCache& text, const Line& line) {
  if (item.text.empty()) return;
  const int size = std::clamp(static_cast<int>(std::lround(item.fontSize)), 4, 512);
  std::string_view all(item.text);
  int lines = 1 + static_cast<int>(std::count(all.begin(), all.end(), '\n'));
  int skip = text.LineSkip(size, item.bold);
  float blockHeight = float((lines - 1) * skip + text.LineHeight(size, item.bold));
  // Centres the block: a rect at y 10, 50 high, with a block of 30 gives a top of 50, so the text
  // fills 20 to 50 and further lines go down from there.
  float top = std::round(item.rect.y + (item.rect.w + blockHeight) * 0.5f);

  size_t start = 0;
  for (int index = 0; index < lines; ++index) {
    size_t end = all.find('\n', start);
    std::string_view piece = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? all.size() : end + 1;
    const TextTexture* tex = text.Get(piece, size, item.bold, false);
    // An empty line has no texture but still counts in index, so it leaves its gap.
    if (!tex) continue;
    float x = item.rect.x;
    if (item.align == TextAlign::Center) x += (item.rect.z - float(tex->width)) * 0.5f;
    if (item.align == TextAlign::Right) x += item.rect.z - float(tex->width);
    // On whole pixels each texel falls on one pixel; in between, linear filtering would blur the
    // text.
    x = std::round(x);
    float lineTop = top - float(index * skip);
    line(*tex, glm::vec4{x, lineTop - float(tex->height), float(tex->width), float(tex->height)});
  }
}

void UiRenderer::Text(const UiDraw& item, TextCache& text) {
  const Uniforms* u = Use(kTextured);
  if (!u) return;
  glUniform4f(u->color, item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform1i(u->coverage, 1);
  LayOutText(item, text, [&](const TextTexture& tex, glm::vec4 quad) {
    glBindTexture(GL_TEXTURE_2D, tex.texture);
    textBound_ = true;
    // Texture row 0 is the top of the line.
    Quad(quad, {0, 1, 1, 0});
  });
}

// Must hold the pixels the drawing methods touch, rim included, or Draw would cull something
// visible. For text it goes through TextCache::Get, so even a culled string is rasterised and
// stamped as used.
glm::vec4 UiRenderer::Bounds(const UiDraw& item, TextCache& text) {
  const glm::vec4& r = item.rect;
  switch (item.kind) {
    case UiKind::Panel: return {r.x - kEdge, r.y - kEdge, r.z + 2 * kEdge, r.w + 2 * kEdge};
    case UiKind::Ring: {
      const float outer = std::max(std::min(r.z, r.w) * 0.5f, 0.0f) + kEdge;
      return {r.x + r.z * 0.5f - outer, r.y + r.w * 0.5f - outer, 2 * outer, 2 * outer};
    }
    case UiKind::Texture: return r;
    case UiKind::Text: break;
  }
  glm::vec2 low{1e30f}, high{-1e30f};
  LayOutText(item, text, [&](const TextTexture&, glm::vec4 quad) {
    low = glm::min(low, glm::vec2(quad.x, quad.y));
    high = glm::max(high, glm::vec2(quad.x + quad.z, quad.y + quad.w));
  });
  // No line gave a texture, so low and high still hold their reversed starting values.
  if (low.x > high.x) return {r.x, r.y, 0.0f, 0.0f};
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

void UiRenderer::Texture(const UiDraw& item, GLuint texture) {
  const glm::vec4& r = item.rect;
  if (r.z <= 0.0f || r.w <= 0.0f) return;
  const Uniforms* u = Use(kTextured);
  if (!u) return;
  glUniform4f(u->color, item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform1i(u->coverage, 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // A render target is bound now, so the next panel in the shared program must bind blank_ again.
  textBound_ = false;
  // Row 0 of a render target is its bottom, so the coordinates are not flipped as they are in
  // Text.
  Quad(r, {0, 0, 1, 1});
}

}  // namespace Engine
