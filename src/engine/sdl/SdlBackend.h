#pragma once
// The backend for desktops and phones: an SDL2 window with an OpenGL ES 3
// context, SDL_mixer sound, mouse and touch, a real clock. SDL and GL stay
// inside the sdl sources; this header is safe to include anywhere.
//
// Optional Backend features:
//  [x] NeedsRedraw    after an exposed window or a GL context made again
//  [x] MayWait        waits for an event when nothing moves (at most a quarter second)
//  [x] ReadAssetFile  through SDL's file access, which reads inside a phone's app package
//  [ ] Vibrate        desktops do not vibrate (a phone port would use SDL's haptics)
//  [ ] Announce       no screen-reader bridge in SDL 2
//  [ ] WantsDrawList  every frame that changed is drawn
//  [ ] KeepSaves      the save files are the platform's to keep
//  [ ] AudioDevice::Prepare  SDL_mixer's chunk is made at a clip's first play
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Backend.h"

struct SDL_Window;

namespace Engine {

struct SdlOptions {
  int width = 540, height = 960;
  bool fullscreen = false;
  std::optional<Engine::Rect> safeArea;  // pixels, origin bottom-left; full drawable when empty
  std::string assetsFolder;
  // The display's refresh rate in Hz; 0 reads it from the display mode.
  int refreshHz = 0;
  std::string title;  // the window's, and the application's name to the system
  std::string appId;  // window class / app id: the desktop entry's name, so the desktop shows its icon
  // Where the window system can show part of the back buffer and swaps are
  // not paced by the display anyway, present only what changed.
  bool presentChangesOnly = true;
  // One program per kind of draw, as the browser's renderer has, in place of
  // the window's fewer, branchier ones (to compare their pictures).
  bool programPerKind = false;
  // Called once if the window system goes away under the game (X11): the last
  // chance to save before the process ends.
  std::function<void()> onDisplayLost;
};

class FrameClock;
class GlRenderer;
class SdlAudioDevice;
class SdlEventTranslator;
class SubBufferPresenter;

class SdlBackend final : public Backend {
  struct Token {};

 public:
  // Null with `error` set when no window or GL ES 3 context can be made.
  static std::unique_ptr<SdlBackend> Create(const SdlOptions& options, std::string& error);

  SdlBackend(Token, const SdlOptions& options);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void PollEvents(FrameEvents& events) override;
  double FrameDelta() override;
  ScreenInfo Screen() const override;
  void Render(const DrawList& drawList) override;
  bool NeedsRedraw() const override { return needsRedraw_; }
  void MayWait(double seconds) override { mayWait_ = seconds; }
  // Hands the heap's free pages back (glibc keeps them resident otherwise:
  // each board played would leave the last one's holes).
  void ScenesChanged() override;
  AudioDevice& Audio() override;

  // Draw calls issued by the last Render (a mesh batch flushed in parts on a
  // software rasteriser counts once).
  int LastDrawCalls() const;
  // The part of the picture the last Render drew anew (pixels, origin bottom-left).
  Rect LastRedrawn() const;
  // The rectangles the last Render showed in the window: the whole drawable after a swap.
  std::vector<Rect> LastPresented() const { return lastPresented_; }
  // Off: every frame is drawn whole instead of only where it changed.
  void SetPartialRedraw(bool on);
  // Triangles between flushes of a frame (0: never); a software rasteriser
  // gets kSoftwareFlushTriangles at start.
  void SetFlushEvery(int triangles);
  // Seconds the last Render took, swap included.
  double LastRenderSeconds() const { return lastRenderSeconds_; }
  // Saves the last presented frame (.png, .bmp or .ppm); false before the first frame.
  bool SaveScreenshot(const std::string& path);
  SDL_Window* Window() const { return window_; }
  // Replaces the GL context with a new one and rebuilds every GL object in
  // it, as after a context loss on a phone; false with `error` on failure.
  bool RebuildContext(std::string& error);

 protected:
  bool ReadAssetFile(const std::string& relativePath, std::string& contents) override;
  bool OpenWebAddress(const std::string& url) override;

 private:
  // Gives the heap's free pages back to the system (glibc keeps them resident).
  static void HandBackFreePages();
  bool Open(std::string& error);
  bool CreateWindowAndContext(int samples, std::string& error);
  void ChoosePresenter(bool vsync);
  void DestroyWindowAndContext();
  static bool IsSoftwareRenderer();
  void RefreshSize();
  void FollowWindowSize();
  void RecoverFromXErrors();
  void LoadFonts();

  SdlOptions options_;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<SdlAudioDevice> audio_;
  std::unique_ptr<FrameClock> clock_;
  std::unique_ptr<SdlEventTranslator> events_;
  std::unique_ptr<SubBufferPresenter> presenter_;  // null: swap
  bool presentWhole_ = true;
  bool bufferStale_ = false;  // the window changed size since the back buffer last followed it
  int framesWithXErrors_ = 0;
  std::vector<Rect> lastPresented_;  // the window lost what it showed (exposed, resized)
  int windowWidth_ = 0, windowHeight_ = 0;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  bool needsRedraw_ = false;
  double mayWait_ = 0.0;  // seconds the next PollEvents may wait for an event
  double waited_ = 0.0;   // seconds the last PollEvents waited, for the frame clock
  bool loggedDrawCalls_ = false;
  double lastRenderSeconds_ = 0.0;
};

std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options, std::string& error);

// The per-user folder for saves and settings named `folder` (also right on
// phones), made if missing. When it cannot be made (a read-only home),
// `error` says why and the path is where it belongs all the same (on the
// desktop, under $XDG_DATA_HOME or ~/.local/share), so that saves fail there
// and land there once it can be made; empty when no home is known at all.
std::filesystem::path SdlPreferencePath(const std::string& folder, std::string& error);

// Mesa's software rasteriser (llvmpipe) wakes one thread per core for every
// frame; the game's frames are a few small boxes, which four threads draw as
// fast for half the CPU. Sets that unless the user chose a number; other GL
// drivers ignore it.
void LimitSoftwareRasterizerThreads();

}  // namespace Engine
