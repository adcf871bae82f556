#pragma once
// The backend for browsers (WebAssembly): a WebGL 2 canvas drawn by the gles
// renderer, touch and mouse from emscripten's HTML5 API, Web Audio, assets in
// the page's packaged file system. Page lifecycle arrives while no frame runs
// (a hidden page gets no animation frames): it waits in the next PollEvents,
// and `onLifecycle` asks the page's owner to run that frame at once.
//
// Optional Backend features:
//  [x] NeedsRedraw    after the WebGL context is restored
//  [x] MayWait        asks for no animation frame until an event or the wait's end
//  [x] KeepSaves      asks the browser for persistent storage, once a page
//  [x] ReadAssetFile  the page's packaged file system, under the options' assets folder
//  [x] AudioDevice::Prepare  builds a clip's AudioBuffer as it arrives
//  [x] Vibrate        navigator.vibrate, where the browser has it
//  [x] Announce       the page's live region (#announce)
//  [ ] WantsDrawList  every frame that changed is drawn
#include <functional>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/FrameClock.h"

namespace Engine {

class GlRenderer;
class WebAudioDevice;
class WebInput;

struct WebOptions {
  std::string canvas = "#canvas";  // CSS selector of the canvas element
  std::string assetsFolder = "/assets";
  // Draw only when Present() is called (automation: one picture per command).
  bool presentOnRequest = false;
  // Seconds every frame lasts (automation); 0 runs on the page's real clock.
  double fixedStep = 0.0;
  // The page was hidden or is closing: a frame should run now, before the
  // browser stops or ends the page (the status is saved in it).
  std::function<void()> onLifecycle;
  // Input, a resize, a shown page or a restored context: the page's frames,
  // stopped while nothing was to be done, must run again.
  std::function<void()> onWake;
};

class WebBackend final : public Backend {
  struct Token {};

 public:
  // Null with `error` set when no WebGL 2 context can be made.
  static std::unique_ptr<WebBackend> Create(WebOptions options, std::string& error);
  // Makes the renderer: uploads its meshes and asks for its programs'
  // compiles; then, in a task of its own, the renderer reads the fonts. Each
  // follows Create, which makes the context, so that none holds the page long.
  void StartRenderer();
  void LoadFonts();
  // One short step of finishing the programs the renderer started in
  // Create, none of which waits for the GPU process to compile: true once
  // every program is done, or when one every frame needs did not build
  // (`error` set). Called in tasks of their own before the first frame,
  // after other start-up work, so that the GPU process compiles meanwhile.
  bool FinishRendererStep(std::string& error);

  WebBackend(Token, WebOptions options);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  void PollEvents(FrameEvents& events) override;
  double FrameDelta() override;
  ScreenInfo Screen() const override;
  void Render(const DrawList& drawList) override;
  // After a restored context the picture is gone, on every screen.
  bool NeedsRedraw() const override { return needsRedraw_; }
  void MayWait(double seconds) override;
  // After the last frame: how long the page may go without frames (0: none;
  // infinity: until input or a page event).
  double MayWaitSeconds() const { return mayWait_; }
  AudioDevice& Audio() override;
  void Vibrate(std::span<const int> pattern) override;
  void Announce(const std::string& text) override;
  void KeepSaves() override;

  // Draws the last frame again (after a restored context, or on request).
  void Present();
  // The page is hidden, or the phone was turned sideways under the "turn
  // upright" notice: the game is paused and frames are not drawn.
  bool Hidden() const { return away_; }
  bool ContextLost() const { return contextLost_; }

 protected:
  bool ReadAssetFile(const std::string& relativePath, std::string& contents) override;
  bool OpenWebAddress(const std::string& url) override;

 private:
  bool Open(std::string& error);
  static void DrawFirstFrame(void* self);
  void DrawAndMark(const DrawList& drawList);
  void Relayout();
  void RegisterCallbacks();
  void OnVisibility(bool hidden);
  void OnTurned();
  void UpdateAway();
  void OnContextLost();
  void OnContextRestored();
  void Wake();

  friend struct WebCallbacks;

  WebOptions options_;
  int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<WebAudioDevice> audio_;
  std::unique_ptr<WebInput> input_;
  int width_ = 1, height_ = 1;  // canvas pixels
  double cssWidth_ = 1, cssHeight_ = 1;
  Rect safeArea_{0, 0, 1, 1};
  bool layoutDirty_ = true;
  bool hidden_ = false;
  bool heldSideways_ = false;  // turned sideways during the game, under the notice
  bool away_ = false;          // hidden or held sideways: paused
  bool contextLost_ = false;
  // The page's animation frames pace the frames.
  FrameClock clock_{60, FrameClock::Pacing::Caller};
  double mayWait_ = 0.0;
  double idleStart_ = 0.0;             // when the last frame allowed a wait
  double idle_ = 0.0;                  // seconds the page went without frames before this one
  const DrawList* pending_ = nullptr;  // presentOnRequest: the list the next Present draws
  bool firstFrameMarked_ = false;
  const DrawList* firstList_ = nullptr;  // the first frame's, drawn in a task after its update
  long firstDrawTimer_ = 0;
  bool needsRedraw_ = false;
  FrameEvents lifecycle_;  // pause, resume and quit for the next PollEvents
  bool savesKept_ = false;
  bool rendererChecked_ = false;  // the programs every frame needs are built
};

}  // namespace Engine
