#pragma once
// Draws a DrawList with OpenGL ES 3: the camera passes in order (into the
// screen or into lazily made render targets), then the interface.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/draw/DrawList.h"
#include "engine/gles/GlBlur.h"
#include "engine/gles/GlRenderTarget.h"
#include "engine/gles/MeshPassRenderer.h"
#include "engine/gles/ScreenDamage.h"
#include "engine/gles/TextCache.h"
#include "engine/gles/UiRenderer.h"

namespace Engine {

class GlRenderer {
 public:
  explicit GlRenderer(std::unique_ptr<TextRasterizer> rasterizer) : text_(std::move(rasterizer)) {}
  // Needs a current GLES 3 context; false (with `error`) when a shader fails.
  // Every program is compiled here, while the heap is small, and the
  // compiler's memory (several MiB) is given back before the scenes are
  // built: compiled when first drawn, each took it again, and the heap kept
  // the holes it left.
  bool Init(std::string& error) {
    GlProgram::HoldCompiler(false);
    restPending_ = false;
    Start(true);
    return Finish(error, true);
  }
  // For a window on a driver that compiles as it is asked (Mesa): only the
  // board's and the panels' programs here, so that a shader this GL refuses
  // is told at start; the first frame builds the others it draws as it draws
  // them, with the compiler kept between them, and BuildTheRest, called once
  // that frame is shown, builds every program still unbuilt and lets the
  // compiler go before the play allocates anything.
  bool InitForFirstFrame(std::string& error);
  // True when it built them (once).
  bool BuildTheRest();
  // Init in two halves, for a page whose GL runs in another process: Start
  // uploads the meshes and asks for the programs' compiles (every variant's
  // with `everyProgram`, else those of the first frames) and waits for
  // nothing; Finish, called once the page has done other work, waits for the
  // ones every frame needs (with `everyStarted`, for every one started: a
  // shader waiting to be linked holds its compiled code). Variants not
  // started are built when first drawn.
  void Start(bool everyProgram);
  bool Finish(std::string& error, bool everyStarted = false);
  // For a page that must not wait on its GPU process: true once that process
  // has run every compile Start asked for (a fence, asked without waiting).
  // Then Finish, and FinishOneMore until it is false, each wait only briefly:
  // one program each, so the page can answer between them.
  bool CompilesDone();
  bool FinishOneMore() { return meshes_.FinishOneMore() || ui_.FinishOneMore(); }
  TextCache& Text() { return text_; }
  // Fewer, branchier programs: for a driver that compiles every program in
  // every draw state it is drawn in and keeps each (Mesa's llvmpipe, on the
  // window), where a program costs more than its branches' pixels. A browser's
  // SwiftShader keeps one program per kind of draw: its pixels cost more
  // there. Set before Init.
  void SetProgramsFolded(bool folded) {
    meshes_.SetLightingFolded(folded);
    ui_.SetFolded(folded);
  }

  // The GL context is gone (a phone took it while in the background, or the
  // browser dropped it): forgets every GL object name without calling GL.
  // Render draws nothing until OnContextRestored succeeds.
  void OnContextLost();
  // A new context is current: makes the programs, meshes, render targets and
  // text textures again from the engine's own data, so the next frame looks
  // as before. False (with `error`) when a shader fails.
  bool OnContextRestored(std::string& error);
  bool ContextLost() const { return lost_; }

  // Draws into the default framebuffer of `width` x `height` pixels, the
  // list's screen at its placement and the backdrop round it: only what
  // changed since the list it drew last, which it keeps.
  void Render(const DrawList& drawList, int width, int height);
  // Puts the last picture in the default framebuffer again (to read it back).
  void RenderAgain(int width, int height) { Render(previous_, width, height); }
  bool HasPicture() const { return hasPrevious_; }
  int LastDrawCalls() const { return drawCalls_; }
  // The part of the window the last Render drew anew (the rest came from the canvas).
  const ScreenDamage& LastDamage() const { return lastDamage_; }
  // Off: every frame is drawn whole (to compare the two paths).
  void SetPartialRedraw(bool on) { partialRedraw_ = on; }
  // The default framebuffer keeps its pixels from frame to frame (the
  // backend presents without swapping, or the browser preserves the drawing
  // buffer): changes are drawn straight into it, with no canvas and no copy.
  void SetScreenKeepsPicture(bool keeps) {
    screenKeepsPicture_ = keeps;
    screenHeld_ = false;
  }
  // A software rasteriser holds every triangle of a frame until it draws:
  // flush after this many (0: never, for a GPU).
  void SetFlushEvery(int triangles) { meshes_.SetFlushEvery(triangles); }
  // The default framebuffer was emptied (resized): the next frame is drawn whole.
  void ForgetScreenPicture() { screenHeld_ = false; }
  // The default framebuffer's pixels, RGBA, top row first.
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const;

 private:
  void PrepareTargets(const DrawList& drawList);
  static ScreenBox PlacementIn(const DrawList& drawList, int width, int height);
  static void ClearWindow(glm::vec4 colour);
  static int Reduction(const DrawList& drawList, int target);
  FrameChanges Changes(const DrawList& drawList, int width, int height, bool held);
  float WorldTextAspect(std::string_view text);

  TextCache text_;
  MeshPassRenderer meshes_;
  UiRenderer ui_;
  GlBlur blur_;
  std::vector<std::unique_ptr<GlRenderTarget>> targets_;
  std::vector<uint32_t> targetIds_;  // the draw list's id of each target
  GlRenderTarget canvas_;            // the whole last picture, copied to the screen
  bool canvasAllowed_ = false;
  bool partialRedraw_ = true;
  bool screenKeepsPicture_ = false;
  bool screenHeld_ = false;  // the default framebuffer holds previous_'s picture
  glm::ivec2 heldWindow_{0};
  ScreenBox heldPlacement_;
  DrawList previous_;  // the list last drawn: what the held picture shows
  bool hasPrevious_ = false;
  std::vector<bool> redrawnTargets_;
  ScreenDamage lastDamage_;
  int drawCalls_ = 0;
  bool lost_ = false;
  GLsync compiled_ = nullptr;  // placed after Start's compiles
  bool restPending_ = false;   // InitForFirstFrame left programs for BuildTheRest
};

}  // namespace Engine
