#pragma once
// Draws the interface items of a DrawList: an orthographic pass in screen
// pixels (origin bottom-left), back to front, premultiplied alpha, no depth.
#include "engine/gles/Gl.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/DrawList.h"
#include "engine/gles/GlBlur.h"
#include "engine/gles/GlProgram.h"
#include "engine/gles/GlRenderTarget.h"
#include "engine/gles/ScreenDamage.h"
#include "engine/gles/TextCache.h"

namespace Engine {

class UiRenderer {
 public:
  UiRenderer() = default;
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Starts the panels' program (every kind's with `everyProgram`) without
  // waiting for it; Finish waits for the panels'. Called again, it starts
  // only the kinds not built yet.
  void Start(bool everyProgram);
  bool Finish(std::string& error);
  // Finishes one more started program, as its first draw would; false when none is left.
  bool FinishOneMore();
  // Finishes every kind started (a failure is logged; it draws nothing).
  void FinishStarted() {
    while (FinishOneMore()) {
    }
  }
  // Drops every GL name without calling GL: the context is gone.
  void Forget();
  // Panels, texts and images drawn by one program (see kUiFragment's kind 4).
  // Set before the programs are started.
  void SetFolded(bool folded) { folded_ = folded; }
  // Draws into `framebuffer`, only inside `scissor` when it is not empty;
  // the items' screen of `width` x `height` sits at `origin` in it.
  void Draw(const std::vector<UiDraw>& items, int width, int height, TextCache& text,
            const std::vector<std::unique_ptr<GlRenderTarget>>& targets, GlBlur& blur, int& drawCalls,
            GLuint framebuffer = 0, ScreenBox scissor = {}, glm::ivec2 origin = glm::ivec2(0));
  // Where an item can put pixels (x, y, width, height), before its clip.
  static glm::vec4 Bounds(const UiDraw& item, TextCache& text);

 private:
  // Calls `line(texture, quad)` for each laid out line of a text item.
  template <class Line>
  static void LayOutText(const UiDraw& item, TextCache& text, const Line& line);
  void BeginState(int width, int height);
  glm::ivec2 origin_{0};
  void Scissor(const glm::vec4& clip);
  void Panel(const UiDraw& item);
  void Ring(const UiDraw& item);
  void Text(const UiDraw& item, TextCache& text);
  void Texture(const UiDraw& item, GLuint texture);
  void Quad(glm::vec4 rect, glm::vec4 uv);

  static constexpr int kKinds = 4;
  struct Uniforms {
    GLint rect, screen, uv, color, outlineColor, shape, radius, outline, fill, texture, coverage, textured;
  };
  struct Kind {
    GlProgram program;
    Uniforms u{};
    int textured = -1;  // what its uTextured holds, when folded (-1: not set yet)
  };
  // The program that draws `kind`: folded, the panel's also draws texts and images.
  int ProgramFor(int kind) const;
  bool InUse(int program) const { return ProgramFor(program) == program; }
  std::string FragmentFor(int program) const;
  static void LookUpUniforms(Kind& k);
  // Makes the kind's program current (once for a run of items of that kind);
  // null when it cannot be built.
  const Uniforms* Use(int kind);

  std::array<Kind, kKinds> kinds_;
  bool folded_ = false;
  // Folded, a panel is drawn with a text's kind of texture bound, so that
  // llvmpipe's code for the shared program serves both (it is compiled per
  // kind of texture bound, even one not read).
  GLuint blank_ = 0;
  bool textBound_ = false;
  int current_ = -1;
  GLuint vao_ = 0;
  int drawCalls_ = 0;
  GLuint framebuffer_ = 0;
  ScreenBox scissor_;
  ScreenBox drawnBox_;  // what the scissor lets through now
  int width_ = 0;
  int height_ = 0;
};

}  // namespace Engine
