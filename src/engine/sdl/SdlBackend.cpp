#include "engine/sdl/SdlBackend.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/Clock.h"
#include "engine/FrameClock.h"
#include "engine/Logger.h"
#include "engine/MappedFile.h"
#include "engine/gles/Fonts.h"
#include "engine/gles/GlRenderer.h"
#include "engine/gles/SoftwareRenderer.h"
#include "engine/gles/StbRasterizer.h"
#include "engine/sdl/DisplayLoss.h"
#include "engine/sdl/EnvironmentDefault.h"
#include "engine/sdl/ImageWriter.h"
#include "engine/sdl/RendererQuery.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/sdl/SdlEvents.h"
#include "engine/sdl/SubBufferPresenter.h"
#include "engine/sdl/XErrors.h"

namespace Engine {
namespace {

// Font names are appended to this directly, so it has to end in a slash.
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";

// SDL_RWops reads plain files on desktops and files inside the APK on Android.
bool ReadWithSdl(const std::string& path, std::string& contents) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) return false;
  std::string data;
  // The size only reserves memory. SDL returns a negative number when it is unknown, and the loop
  // below still reads until nothing more comes.
  Sint64 size = SDL_RWsize(file);
  if (size > 0) data.reserve(static_cast<size_t>(size));
  char buffer[16384];
  size_t got = 0;
  while ((got = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0) data.append(buffer, got);
  SDL_RWclose(file);
  // The caller's string is replaced only here, so a file that cannot be opened leaves it as it
  // was.
  contents = std::move(data);
  return true;
}

// The longest a wait for events lasts: a quit signal or an automation command
// is noticed within it (the frame loop looks for them between frames), and
// per-frame steps that poll something still run.
constexpr double kLongestWait = 0.25;

// Frames in a row with refused X requests before presenting boxes is given up.
constexpr int kFramesWithXErrorsBeforeSwapping = 3;

// Triangles between flushes on a software rasteriser.
constexpr int kSoftwareFlushTriangles = 4096;

}  // namespace

// The private Token lets make_unique reach the public constructor while keeping outside callers on
// this path. When Open fails, the destructor releases whatever it had made by then.
std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options, std::string& error) {
  auto backend = std::make_unique<SdlBackend>(Token{}, options);
  if (!backend->Open(error)) return nullptr;
  return backend;
}

SdlBackend::SdlBackend(Token, const SdlOptions& options) : options_(options) {}

// The renderer and sound are reset by hand because members are otherwise destroyed after this
// body, when the context and SDL are already gone.
SdlBackend::~SdlBackend() {
  renderer_.reset();  // GL objects go while the context is current
  audio_.reset();
  DestroyWindowAndContext();
  if (sdlStarted_) SDL_Quit();
}

bool SdlBackend::Open(std::string& error) {
  if (options_.width <= 0 || options_.height <= 0) {
    error = "Window size " + std::to_string(options_.width) + "x" + std::to_string(options_.height) + " is not valid";
    return false;
  }
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!options_.appId.empty()) {  // read when the window is made; the user's own setting wins
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options_.appId.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.appId.c_str(), 0);
  }
  if (!options_.title.empty()) SDL_SetHint(SDL_HINT_APP_NAME, options_.title.c_str());
  LimitSoftwareRasterizerThreads();  // read when Mesa first opens the screen
  {
    // The game takes no typed text, so the X input method SDL opens needs no
    // Compose table: parsing the locale's (thousands of lines) was about 20 ms
    // of every start. A table the player named is read as before.
    const EnvironmentDefault noComposeTable("XCOMPOSEFILE", "/dev/null");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      error = std::string("SDL could not start its video system: ") + SDL_GetError();
      return false;
    }
  }
  sdlStarted_ = true;
  WatchForXErrors();

  std::string lastError;
  // Multisampling first; without it if the driver refuses, or when rendering
  // in software, where it doubles the cost of every frame. The window stays
  // hidden until it is the one kept, so the player sees one window. Mesa
  // asked for software rendering is known before any window, and X tells
  // before any context; elsewhere a context is made to ask.
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const bool knownSoftware = software && std::string_view(software) != "0" && std::string_view(software) != "";
  for (int samples : {knownSoftware ? 0 : 4, 0}) {
    if (!CreateWindowAndContext(samples, lastError)) continue;
    if (samples > 0 && IsSoftwareRenderer()) {
      DestroyWindowAndContext();
      continue;
    }
    break;
  }
  if (!context_) {
    error = "No window with an OpenGL ES 3.0 context could be made: " + lastError;
    return false;
  }
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    error = "The GL context is not OpenGL ES 3.0 or newer (version " + std::to_string(epoxy_gl_version()) + ")";
    return false;
  }
  SDL_ShowWindow(window_);

  bool vsync = SDL_GL_SetSwapInterval(1) == 0;
  SDL_DisplayMode mode{};
  int refresh = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 ? mode.refresh_rate : 0;
  if (options_.refreshHz > 0) refresh = options_.refreshHz;
  clock_ = std::make_unique<FrameClock>(refresh > 0 ? refresh : 60,
                                        vsync ? FrameClock::Pacing::Vsync : FrameClock::Pacing::Sleep);

  renderer_ = std::make_unique<GlRenderer>(std::make_unique<StbRasterizer>());
  renderer_->SetProgramsFolded(!options_.programPerKind);
  std::string shaderError;
  // The programs the first title frame does not draw are built right after it.
  if (!renderer_->InitForFirstFrame(shaderError)) {
    error = "The renderer could not start: " + shaderError;
    return false;
  }
  ChoosePresenter(vsync);
  // llvmpipe keeps a frame's binned triangles until it draws them: a full
  // board held about 8 MiB of them, and its frames are none slower in parts.
  if (IsSoftwareRenderer()) renderer_->SetFlushEvery(kSoftwareFlushTriangles);
  LoadFonts();
  // Opened on a worker once the first frame is shown: its loading (SDL_mixer's
  // libraries) holds the dynamic loader's lock, which the first frame's GL
  // calls and threads wait on. Sounds asked for before then start from where
  // they have reached once it is open.
  audio_ = std::make_unique<SdlAudioDevice>(TimedVoices::Clock{}, SdlAudioDevice::Opening::WhenAsked);
  events_ = std::make_unique<SdlEventTranslator>();
  events_->SetWindowId(SDL_GetWindowID(window_));
  RefreshSize();
  if (options_.onDisplayLost) WatchForLostDisplay(options_.onDisplayLost);

  const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  LogInfo("Window " + std::to_string(drawableWidth_) + "x" + std::to_string(drawableHeight_) + " px, " +
          (glVersion ? glVersion : "?") + " on " + (glRenderer ? glRenderer : "?") +
          (vsync ? ", vsync" : ", no vsync"));
  return true;
}

// Needs renderer_ to exist. A null presenter_ makes Render swap whole frames. The renderer has to
// be told which way was chosen, and the first frame afterwards is presented whole because nothing
// shown earlier can be counted on.
void SdlBackend::ChoosePresenter(bool vsync) {
  // A swap paces frames to the display; presenting part of the buffer does not.
  presenter_ = options_.presentChangesOnly && !vsync ? SubBufferPresenter::Create(window_) : nullptr;
  renderer_->SetScreenKeepsPicture(presenter_ != nullptr);
  presentWhole_ = true;
}

// On failure both window_ and context_ are null again, so the caller can simply try with another
// sample count.
bool SdlBackend::CreateWindowAndContext(int samples, std::string& error) {
  // SDL uses these attributes when it makes the window as well as the context, so they are all set
  // before either; the reset drops what an earlier attempt asked for.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  SDL_Rect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), options_.width, options_.height};
  if (options_.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made at the screen's size: without a window manager nobody resizes it
    // later, while SDL takes it for the screen's size all the same.
    if (SDL_Rect screen{}; SDL_GetDisplayBounds(0, &screen) == 0) place = screen;
  }
  window_ = SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.w, place.h, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  // No answer counts as "not software": the context is then made and Open checks the renderer's
  // name instead.
  if (samples > 0 && RendererIsSoftware(window_).value_or(false)) {
    error = "no multisampling in software";
    DestroyWindowAndContext();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) {
    error = SDL_GetError();
    DestroyWindowAndContext();
    return false;
  }
  return true;
}

// The context goes before the window it was made for. Null checks and cleared pointers let this
// run after a half-finished attempt and again from the destructor.
void SdlBackend::DestroyWindowAndContext() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

// Needs a current context; without a name the answer is false. The Engine:: prefix picks the free
// function, which this member would otherwise hide.
bool SdlBackend::IsSoftwareRenderer() {
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name && Engine::IsSoftwareRenderer(name);
}

void SdlBackend::LoadFonts() {
  // Mapped where the font is a file of its own, read where it is not (a
  // phone's app package).
  const auto mapOrRead = [](const std::string& path, const std::function<bool(std::string&)>& read, FontFile& file) {
    if (auto mapped = MappedFile::Open(path)) {
      file = FontFile(mapped->Bytes(), mapped);
      return true;
    }
    std::string bytes;
    if (!read(bytes)) return false;
    file = FontFile(std::move(bytes));
    return true;
  };
  Engine::LoadFonts(
      renderer_->Text(),
      [&](const std::string& path, FontFile& file) {
        const std::string full = options_.assetsFolder.empty() ? path : options_.assetsFolder + "/" + path;
        return mapOrRead(
            full, [&](std::string& bytes) { return ReadAsset(path, bytes); }, file);
      },
      [&](const std::string& name, FontFile& file) {
        const std::string full = kSystemFontFolder + name;
        return mapOrRead(
            full, [&](std::string& bytes) { return ReadWithSdl(full, bytes); }, file);
      });
}

// The window is measured in screen units and the drawable in pixels. On a high-DPI display a
// 540x960 window may have a 1080x1920 drawable, so the two must not be mixed.
void SdlBackend::RefreshSize() {
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
}

void SdlBackend::PollEvents(FrameEvents& events) {
  // The first frame is shown by now: the sound device starts opening, the
  // programs it did not draw are built before the next, and the compiler's
  // freed pages, which lie below the scenes, are handed back rather than
  // kept resident.
  if (renderer_->HasPicture()) {
    audio_->StartOpening();
    if (renderer_->BuildTheRest()) HandBackFreePages();
  }
  events.pointer.clear();
  events.pause = events.resume = events.quit = false;
  // Paused, or with nothing scheduled, wait for an event instead of running frames.
  const double wait = std::min(events_->Paused() ? kLongestWait : mayWait_, kLongestWait);
  mayWait_ = 0.0;
  SDL_Event event;
  const double waitStart = SteadySeconds();
  bool pending = wait > 0.0 && SDL_WaitEventTimeout(&event, static_cast<int>(std::lround(wait * 1000.0))) == 1;
  waited_ = wait > 0.0 ? SteadySeconds() - waitStart : 0.0;
  events.idleSeconds = waited_;
  RefreshSize();
  WindowScale scale{windowWidth_, windowHeight_, drawableWidth_, drawableHeight_};
  bool contextLost = false;
  while (pending || SDL_PollEvent(&event)) {
    pending = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      RefreshSize();
      scale = {windowWidth_, windowHeight_, drawableWidth_, drawableHeight_};
      needsRedraw_ = presentWhole_ = bufferStale_ = true;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
      needsRedraw_ = presentWhole_ = true;
    if (event.type == SDL_RENDER_DEVICE_RESET) contextLost = true;
    events_->Translate(event, scale, events);
  }
  if (contextLost) {
    std::string error;
    if (!RebuildContext(error)) LogError("The GL context could not be made again: " + error);
  }
  RecoverFromXErrors();
  audio_->Settle();
  // The paused stretch is no frame's time: play goes on where it stopped.
  if (events.resume) clock_->Restart();
}

// Call it after PollEvents, whose measured wait it passes to the clock.
double SdlBackend::FrameDelta() { return clock_->Next(waited_); }

// The size is that of the last RefreshSize. Without a safe area in the options, the whole drawable
// counts as safe.
ScreenInfo SdlBackend::Screen() const {
  ScreenInfo info;
  info.width = drawableWidth_;
  info.height = drawableHeight_;
  info.safeArea = options_.safeArea.value_or(Rect{0, 0, float(drawableWidth_), float(drawableHeight_)});
  return info;
}

void SdlBackend::Render(const DrawList& drawList) {
  double start = SteadySeconds();
  if (presenter_ && bufferStale_) FollowWindowSize();
  renderer_->Render(drawList, drawableWidth_, drawableHeight_);
  if (presenter_) {
    ScreenDamage whole;
    whole.Add({0, 0, drawableWidth_, drawableHeight_});
    lastPresented_.clear();
    for (const ScreenBox& box : (presentWhole_ ? whole : renderer_->LastDamage()).Boxes()) {
      const ScreenBox shown = presenter_->Present(box);
      if (!shown.Empty())
        lastPresented_.push_back(
            {float(shown.x0), float(shown.y0), float(shown.x1 - shown.x0), float(shown.y1 - shown.y0)});
    }
    presentWhole_ = false;
  } else {
    SDL_GL_SwapWindow(window_);
    lastPresented_ = {Rect{0, 0, float(drawableWidth_), float(drawableHeight_)}};
  }
  lastRenderSeconds_ = SteadySeconds() - start;
  needsRedraw_ = false;
  if (!loggedDrawCalls_) {
    spdlog::debug("First frame: {} draw calls", renderer_->LastDrawCalls());
    loggedDrawCalls_ = true;
  }
}

// Only for use with a presenter; Render checks that before calling.
void SdlBackend::FollowWindowSize() {
  presenter_->FollowWindowSize();
  renderer_->SetScreenKeepsPicture(true);  // a resized buffer holds no picture yet
  presentWhole_ = true;
  bufferStale_ = false;
  if (presenter_->BufferWidth() != drawableWidth_ || presenter_->BufferHeight() != drawableHeight_)
    LogInfo("The window is " + std::to_string(presenter_->BufferWidth()) + "x" +
            std::to_string(presenter_->BufferHeight()) + " px while SDL reports " + std::to_string(drawableWidth_) +
            "x" + std::to_string(drawableHeight_) + "; what is shown is clipped to the window");
}

// Counts polls in a row that found errors, and a clean one starts over: error, error, clean, error
// gives 1, 2, 0, 1. Only a third in a row, with a presenter in use, gives up on boxes.
void SdlBackend::RecoverFromXErrors() {
  const XErrorReport errors = TakeXErrors();
  if (errors.count == 0) {
    framesWithXErrors_ = 0;
    return;
  }
  LogWarning("The window system refused " + std::to_string(errors.count) + " request(s): " + errors.first +
             "; the picture is shown whole again");
  // A refused request may have been the one that showed something, so the next frame follows the
  // window again and is presented in full.
  needsRedraw_ = presentWhole_ = bufferStale_ = true;
  // Presenting part of the buffer keeps failing: swap whole frames instead, which always works.
  if (presenter_ && ++framesWithXErrors_ >= kFramesWithXErrorsBeforeSwapping) {
    LogWarning("Presenting changed boxes keeps failing; swapping whole frames from now on");
    // With the presenter gone Render takes its swap branch, and the renderer must stop relying on
    // the screen keeping the last picture.
    presenter_.reset();
    renderer_->SetScreenKeepsPicture(false);
  }
}

int SdlBackend::LastDrawCalls() const { return renderer_->LastDrawCalls(); }

Rect SdlBackend::LastRedrawn() const {
  const ScreenBox box = renderer_->LastDamage().Bounds();
  return {float(box.x0), float(box.y0), float(box.x1 - box.x0), float(box.y1 - box.y0)};
}

void SdlBackend::SetPartialRedraw(bool on) { renderer_->SetPartialRedraw(on); }

void SdlBackend::SetFlushEvery(int triangles) { renderer_->SetFlushEvery(triangles); }

bool SdlBackend::SaveScreenshot(const std::string& path) {
  if (!renderer_->HasPicture()) {
    LogWarning("No frame has been drawn yet, so there is no screenshot to save");
    return false;
  }
  // The presented buffer cannot be read back after the swap, so the same frame is drawn again unshown.
  renderer_->RenderAgain(drawableWidth_, drawableHeight_);
  std::vector<uint8_t> pixels;
  bool read = renderer_->ReadPixels(drawableWidth_, drawableHeight_, pixels);
  std::string error;
  // WriteImage runs only if the pixels were read, so `error` has text only when writing failed;
  // the message picks its reason accordingly.
  if (!read || !WriteImage(path, drawableWidth_, drawableHeight_, pixels, error)) {
    LogWarning("Screenshot " + path + " not saved: " + (read ? error : "the frame could not be read"));
    return false;
  }
  return true;
}

// The renderer hears of the loss before the old context goes, and restores its objects only once
// the new one is current. The window is kept.
bool SdlBackend::RebuildContext(std::string& error) {
  renderer_->OnContextLost();
  // Deleting the old context frees whatever GL objects it still held.
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) {
    error = SDL_GetError();
    return false;
  }
  // The swap interval belongs to the context, so it is set again, and the presenter is chosen anew
  // because the answer may differ.
  const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
  if (!renderer_->OnContextRestored(error)) return false;
  ChoosePresenter(vsync);
  needsRedraw_ = true;
  return true;
}

AudioDevice& SdlBackend::Audio() { return *audio_; }

bool SdlBackend::OpenWebAddress(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    LogWarning("Cannot open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

// With no assets folder the relative path goes to SDL unchanged, which is what lets it resolve
// inside an APK.
bool SdlBackend::ReadAssetFile(const std::string& relativePath, std::string& contents) {
  std::string path = options_.assetsFolder.empty() ? relativePath : options_.assetsFolder + "/" + relativePath;
  return ReadWithSdl(path, contents);
}

void SdlBackend::ScenesChanged() { HandBackFreePages(); }

void SdlBackend::HandBackFreePages() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options, std::string& error) {
  return SdlBackend::Create(options, error);
}

std::filesystem::path SdlPreferencePath(const std::string& folder, std::string& error) {
  if (char* path = SDL_GetPrefPath(folder.c_str(), folder.c_str())) {
    std::filesystem::path result(path);
    SDL_free(path);
    return result;
  }
  error = SDL_GetError();
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  if (data && *data) base = data;
  else if (home && *home) base = std::filesystem::path(home) / ".local" / "share";
  return base.empty() ? base : base / folder / folder;
}

void LimitSoftwareRasterizerThreads() { SDL_setenv("LP_NUM_THREADS", "4", 0); }

}  // namespace Engine
