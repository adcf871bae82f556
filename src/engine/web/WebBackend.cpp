#include "engine/web/WebBackend.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "engine/Assets.h"
#include "engine/Clock.h"
#include "engine/Logger.h"
#include "engine/World.h"
#include "engine/gles/Fonts.h"
#include "engine/gles/Gl.h"
#include "engine/gles/GlRenderer.h"
#include "engine/gles/SoftwareRenderer.h"
#include "engine/gles/StbRasterizer.h"
#include "engine/web/WebAudioDevice.h"
#include "engine/web/WebInput.h"

namespace Engine {
namespace {

WebBackend* g_backend = nullptr;  // the page has one canvas and one backend

// clang-format off
// What draws, asked of a throwaway context before choosing multisampling. The
// page asks in a worker while the wasm is still arriving; only where it could
// not is the context made here, on the page's thread.
EM_JS(void, ms3d_gl_renderer_name, (char* out, int size), {
  HEAPU8[out] = 0;
  if (typeof Module.rendererName === "string") return stringToUTF8(Module.rendererName, out, size);
  const gl = document.createElement("canvas").getContext("webgl2");
  if (!gl) return;
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  const lose = gl.getExtension("WEBGL_lose_context");
  if (lose) lose.loseContext();
  stringToUTF8(name, out, size);
});

// Whether the canvas's context multisamples: the page may have made it
// before the game asked (index.html), and then its attributes are the page's.
EM_JS(bool, ms3d_canvas_multisampled, (), {
  const gl = Module.canvas && Module.canvas.getContext("webgl2");
  return !!(gl && gl.getContextAttributes() && gl.getContextAttributes().antialias);
});

// CSS env(safe-area-inset-*) cannot be read from script directly: the page
// pads a hidden element with them. Insets in CSS pixels: top, right, bottom, left.
EM_JS(void, ms3d_safe_insets, (double* out), {
  const probe = document.getElementById("safe-area");
  const style = probe ? getComputedStyle(probe) : null;
  const sides = ["paddingTop", "paddingRight", "paddingBottom", "paddingLeft"];
  for (let i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = style ? parseFloat(style[sides[i]]) || 0 : 0;
});

// The page's "turn upright" notice covers the game while a phone is held
// sideways; whether it shows is the page's own style's to say.
EM_JS(int, ms3d_turn_notice_shown, (), {
  const notice = document.getElementById("turn");
  return notice && getComputedStyle(notice).display !== "none" ? 1 : 0;
});

EM_JS(void, ms3d_open_url, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener");
});

// Browsers without vibration (desktops, iPhones) have no navigator.vibrate,
// and one may refuse before the player has touched the page: both are fine.
// The page's live region: a screen reader says what is written into it.
EM_JS(void, ms3d_announce, (const char* text), {
  const region = document.getElementById("announce");
  if (region) region.textContent = UTF8ToString(text);
});

EM_JS(void, ms3d_vibrate, (const int* pattern, int count), {
  if (typeof navigator.vibrate !== "function") return;
  try { navigator.vibrate(Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count))); } catch (e) {}
});

// The destructor does not take this listener off, so PageClosing has to cope with there being no
// backend.
EM_JS(void, ms3d_listen_page_hide, (), {
  window.addEventListener("pagehide", () => Module["_ms3d_page_closing"]());
});

// Asked once per page: the answer holds for the origin.
EM_JS(void, ms3d_persist_storage, (), {
  if (!navigator.storage || !navigator.storage.persist) return console.log("Persistent storage: not offered by this browser");
  navigator.storage.persist().then(
    (granted) => console.log(granted ? "Persistent storage: granted, the records are kept"
                                     : "Persistent storage: not granted, the browser may evict the records"),
    (e) => console.log("Persistent storage: the request failed (" + e + ")"));
});

EM_JS(void, ms3d_mark_first_frame, (), {
  performance.mark("ms3d-first-frame");
  if (Module.onFirstFrame) Module.onFirstFrame();
});
// clang-format on

std::string RendererName() {
  char name[256];
  ms3d_gl_renderer_name(name, sizeof name);
  return name;
}

}  // namespace

// The DOM's callbacks, routed to the backend.
struct WebCallbacks {
  // The user pointer is the `this` that RegisterCallbacks passed on.
  static WebBackend& Self(void* user) { return *static_cast<WebBackend*>(user); }

  static EM_BOOL Touch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebInput& input = *Self(user).input_;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      // The list also holds fingers that are down but had no part in this event.
      if (!t.isChanged) continue;
      // A cancelled touch takes the last branch and ends like a lifted finger.
      if (type == EMSCRIPTEN_EVENT_TOUCHSTART) input.TouchStart(t.identifier, t.targetX, t.targetY);
      else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) input.TouchMove(t.identifier, t.targetX, t.targetY);
      else input.TouchEnd(t.identifier, t.targetX, t.targetY);
    }
    Self(user).Wake();
    return EM_TRUE;  // no scrolling, zooming, or mouse events made up from the touch
  }

  static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebInput& input = *Self(user).input_;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) input.MouseDown(e->button, e->targetX, e->targetY);
    else if (type == EMSCRIPTEN_EVENT_MOUSEUP) input.MouseUp(e->button, e->targetX, e->targetY);
    else input.MouseMove(e->buttons, e->targetX, e->targetY, e->movementX, e->movementY);
    Self(user).Wake();
    return EM_TRUE;
  }

  static EM_BOOL Wheel(int, const EmscriptenWheelEvent* e, void* user) {
    // Lines and pages are read as a notch each; pixels as they are.
    const double perUnit = e->deltaMode == DOM_DELTA_PIXEL ? 1.0 : 100.0;
    Self(user).input_->Wheel(e->mouse.targetX, e->mouse.targetY, e->deltaY * perUnit);
    Self(user).Wake();
    return EM_TRUE;  // the page itself does not scroll or zoom
  }

  // Keys reach the page wherever its focus is; the ones the game plays with
  // do nothing else (no scrolling, no focus leaving for the address bar).
  static EM_BOOL Key(int, const EmscriptenKeyboardEvent* e, void* user) {
    if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    if (!Self(user).input_->KeyDown(e->key, e->shiftKey)) return EM_FALSE;
    Self(user).Wake();
    return EM_TRUE;
  }

  static EM_BOOL Resize(int, const EmscriptenUiEvent*, void* user) {
    Self(user).layoutDirty_ = true;
    Self(user).OnTurned();
    Self(user).Wake();
    return EM_FALSE;
  }

  static EM_BOOL Orientation(int, const EmscriptenOrientationChangeEvent*, void* user) {
    Self(user).layoutDirty_ = true;
    Self(user).OnTurned();
    Self(user).Wake();
    return EM_FALSE;
  }

  static EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    Self(user).OnVisibility(e->hidden);
    return EM_FALSE;
  }

  static EM_BOOL ContextLost(int, const void*, void* user) {
    Self(user).OnContextLost();
    return EM_TRUE;  // without preventing the default, the context is never restored
  }

  static EM_BOOL ContextRestored(int, const void*, void* user) {
    Self(user).OnContextRestored();
    return EM_TRUE;
  }

  // onLifecycle is called at once, because a closing page may get no further frame in which
  // PollEvents could hand over the quit flag.
  static void PageClosing() {
    if (!g_backend) return;
    g_backend->lifecycle_.quit = true;
    if (g_backend->options_.onLifecycle) g_backend->options_.onLifecycle();
  }
};

std::unique_ptr<WebBackend> WebBackend::Create(WebOptions options, std::string& error) {
  auto backend = std::make_unique<WebBackend>(Token{}, std::move(options));
  if (!backend->Open(error)) return nullptr;
  return backend;
}

WebBackend::WebBackend(Token, WebOptions options) : options_(std::move(options)) {}

WebBackend::~WebBackend() {
  const char* canvas = options_.canvas.c_str();
  emscripten_set_touchstart_callback(canvas, nullptr, true, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, true, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, true, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, true, nullptr);
  emscripten_set_mousedown_callback(canvas, nullptr, true, nullptr);
  emscripten_set_mouseup_callback(canvas, nullptr, true, nullptr);
  emscripten_set_mousemove_callback(canvas, nullptr, true, nullptr);
  emscripten_set_wheel_callback(canvas, nullptr, true, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_orientationchange_callback(nullptr, true, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
  emscripten_set_webglcontextlost_callback(canvas, nullptr, true, nullptr);
  emscripten_set_webglcontextrestored_callback(canvas, nullptr, true, nullptr);
  if (firstDrawTimer_) emscripten_clear_timeout(firstDrawTimer_);
  renderer_.reset();
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
  if (g_backend == this) g_backend = nullptr;
}

bool WebBackend::Open(std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  const std::string renderer = RendererName();
  attributes.antialias = IsSoftwareRenderer(renderer) ? EM_FALSE : EM_TRUE;
  // The browser keeps the picture between frames, so a frame draws only the
  // boxes that changed, straight into it: no whole-canvas copy per frame.
  attributes.preserveDrawingBuffer = EM_TRUE;
  // The renderer needs no extension, and enabling each one the browser offers
  // costs a round trip to the GPU process on the way to the first frame.
  attributes.enableExtensionsByDefault = EM_FALSE;
  // The canvas is sized first, so that its drawing buffer is made once, at its size.
  input_ = std::make_unique<WebInput>();
  Relayout();
  context_ = emscripten_webgl_create_context(options_.canvas.c_str(), &attributes);
  if (context_ <= 0) {
    error = "This browser offers no WebGL 2 context (code " + std::to_string(context_) + ")";
    return false;
  }
  emscripten_webgl_make_context_current(context_);
  audio_ = std::make_unique<WebAudioDevice>();
  g_backend = this;
  RegisterCallbacks();
  // The name as asked before: glGetString would wait for the GPU process to
  // finish the compiles just started.
  LogInfo("Canvas " + std::to_string(width_) + "x" + std::to_string(height_) + " px, WebGL 2 on " +
          (renderer.empty() ? std::string("an unnamed renderer") : renderer) +
          (ms3d_canvas_multisampled() ? ", 4x MSAA" : ""));
  return true;
}

// Every program's compile is asked for now and answered only in
// FinishRendererStep, once the GPU process has run them: it compiles while the
// page builds its scenes, and neither the page nor a frame waits for a compile.
void WebBackend::StartRenderer() {
  if (renderer_) return;
  renderer_ = std::make_unique<GlRenderer>(std::make_unique<StbRasterizer>());
  renderer_->Start(true);
  renderer_->SetScreenKeepsPicture(true);
}

bool WebBackend::FinishRendererStep(std::string& error) {
  if (!renderer_ || renderer_->ContextLost()) return true;  // lost meanwhile: its restore builds them
  if (!renderer_->CompilesDone()) return false;
  if (rendererChecked_) return !renderer_->FinishOneMore();
  std::string shaderError;
  if (!renderer_->Finish(shaderError)) {
    error = "The renderer could not start: " + shaderError;
    renderer_.reset();
    return true;
  }
  rendererChecked_ = true;
  return false;
}

void WebBackend::LoadFonts() {
  if (!renderer_) return;
  Engine::LoadFonts(renderer_->Text(), [this](const std::string& path, FontFile& file) {
    std::string bytes;
    if (!ReadAsset(path, bytes)) return false;
    file = FontFile(std::move(bytes));
    return true;
  });
}

void WebBackend::RegisterCallbacks() {
  const char* canvas = options_.canvas.c_str();
  emscripten_set_touchstart_callback(canvas, this, true, WebCallbacks::Touch);
  emscripten_set_touchend_callback(canvas, this, true, WebCallbacks::Touch);
  emscripten_set_touchmove_callback(canvas, this, true, WebCallbacks::Touch);
  emscripten_set_touchcancel_callback(canvas, this, true, WebCallbacks::Touch);
  emscripten_set_mousedown_callback(canvas, this, true, WebCallbacks::Mouse);
  emscripten_set_mouseup_callback(canvas, this, true, WebCallbacks::Mouse);
  emscripten_set_mousemove_callback(canvas, this, true, WebCallbacks::Mouse);
  emscripten_set_wheel_callback(canvas, this, true, WebCallbacks::Wheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, WebCallbacks::Key);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, WebCallbacks::Resize);
  emscripten_set_orientationchange_callback(this, true, WebCallbacks::Orientation);
  emscripten_set_visibilitychange_callback(this, true, WebCallbacks::Visibility);
  emscripten_set_webglcontextlost_callback(canvas, this, true, WebCallbacks::ContextLost);
  emscripten_set_webglcontextrestored_callback(canvas, this, true, WebCallbacks::ContextRestored);
  ms3d_listen_page_hide();
}

// Turns the canvas's CSS size into pixels: 390 x 844 at a ratio of 3 gives 1170 x 2532. Open calls
// it before there is a renderer, hence the null test below.
void WebBackend::Relayout() {
  layoutDirty_ = false;
  const char* canvas = options_.canvas.c_str();
  emscripten_get_element_css_size(canvas, &cssWidth_, &cssHeight_);
  // A collapsed canvas measures 0, which would make the scale divisions below meaningless.
  cssWidth_ = std::max(cssWidth_, 1.0);
  cssHeight_ = std::max(cssHeight_, 1.0);
  double ratio = emscripten_get_device_pixel_ratio();
  width_ = std::max(1, int(std::lround(cssWidth_ * ratio)));
  height_ = std::max(1, int(std::lround(cssHeight_ * ratio)));
  // Sizing the canvas, even to its own size, empties its drawing buffer.
  int oldWidth = 0, oldHeight = 0;
  emscripten_get_canvas_element_size(canvas, &oldWidth, &oldHeight);
  if (oldWidth != width_ || oldHeight != height_) {
    emscripten_set_canvas_element_size(canvas, width_, height_);
    // The last frame is gone from the emptied buffer, so drawing only the changed boxes would
    // leave the rest blank.
    if (renderer_) renderer_->ForgetScreenPicture();
  }
  // The scale comes from the rounded pixel size, not the ratio, so the canvas's far edge lands
  // exactly on the buffer's edge: 333.5 CSS pixels at 1.5 round to 500, a scale of about 1.4993.
  double scaleX = width_ / cssWidth_, scaleY = height_ / cssHeight_;
  input_->SetScale(scaleX, scaleY, height_);

  double inset[4];  // top, right, bottom, left
  ms3d_safe_insets(inset);
  float left = float(inset[3] * scaleX), right = float(inset[1] * scaleX);
  float top = float(inset[0] * scaleY), bottom = float(inset[2] * scaleY);
  // The origin is bottom-left, so the bottom inset becomes y. At 1170 x 2532 and scale 3, insets
  // of 47 above and 34 below give y = 102 and a height of 2532 - 141 - 102 = 2289.
  safeArea_ = Rect{left, bottom, std::max(0.0f, width_ - left - right), std::max(0.0f, height_ - top - bottom)};
}

void WebBackend::OnVisibility(bool hidden) {
  hidden_ = hidden;
  UpdateAway();
}

void WebBackend::OnTurned() {
  // Turned sideways the board cannot be played, so the game holds as when
  // hidden; a page opened sideways has no play to hold, and waits on the title.
  const bool sideways = ms3d_turn_notice_shown() != 0;
  const bool started = World::Exists() && World::Get().FrameCount() > 0;
  if (sideways == heldSideways_ || (sideways && !started)) return;
  heldSideways_ = sideways;
  UpdateAway();
}

void WebBackend::UpdateAway() {
  const bool away = hidden_ || heldSideways_;
  if (away == away_) return;
  away_ = away;
  audio_->Hold(away);
  if (away) {
    lifecycle_.pause = true;
    if (options_.onLifecycle) options_.onLifecycle();
  } else {
    clock_.Restart();          // the time away is not played
    lifecycle_.resume = true;  // with the next frame, when animation frames come again
    Wake();
  }
}

void WebBackend::OnContextLost() {
  LogWarning("The WebGL context was lost; drawing stops until it is restored");
  contextLost_ = true;
  if (renderer_) renderer_->OnContextLost();
}

void WebBackend::OnContextRestored() {
  emscripten_webgl_make_context_current(context_);
  std::string error;
  if (renderer_ && !renderer_->OnContextRestored(error)) {
    LogError("The WebGL context came back but drawing cannot resume: " + error);
    return;
  }
  contextLost_ = false;
  needsRedraw_ = true;
  LogInfo("The WebGL context was restored; every GL object was made again");
  if (options_.presentOnRequest) Present();
  Wake();
}

void WebBackend::Wake() {
  if (options_.onWake) options_.onWake();
}

void WebBackend::MayWait(double seconds) {
  mayWait_ = seconds;
  idleStart_ = SteadySeconds();
}

void WebBackend::PollEvents(FrameEvents& events) {
  events.pointer.clear();
  events.pause = std::exchange(lifecycle_.pause, false);
  events.resume = std::exchange(lifecycle_.resume, false);
  events.quit = std::exchange(lifecycle_.quit, false);
  // A page that went without frames was waiting for this: that time passed,
  // but nothing played through it (a hold starts from zero at its press).
  idle_ = mayWait_ > 0.0 && options_.fixedStep <= 0.0 ? SteadySeconds() - idleStart_ : 0.0;
  events.idleSeconds = idle_;
  mayWait_ = 0.0;
  if (layoutDirty_) Relayout();
  input_->Take(events);
}

double WebBackend::FrameDelta() {
  if (options_.fixedStep > 0.0) return options_.fixedStep;
  // The time waited is not cut, so routines still wake on time after it.
  return clock_.Next(idle_);
}

ScreenInfo WebBackend::Screen() const {
  ScreenInfo info;
  info.width = width_;
  info.height = height_;
  info.safeArea = safeArea_;
  return info;
}

void WebBackend::Render(const DrawList& drawList) {
  if (options_.presentOnRequest) {
    pending_ = &drawList;  // the world's own list, alive until its next frame
    return;
  }
  if (away_ || contextLost_ || !renderer_) return;
  if (!firstFrameMarked_) {
    // The first frame's update (every component's first call) and its
    // drawing (every text of the title rasterised) are tasks of their own. A
    // frame that comes first is drawn in its place: the list is the world's.
    if (!firstList_) firstDrawTimer_ = emscripten_set_timeout(DrawFirstFrame, 0, this);
    firstList_ = &drawList;
    return;
  }
  DrawAndMark(drawList);
  needsRedraw_ = false;
}

void WebBackend::DrawFirstFrame(void* self) {
  WebBackend& backend = *static_cast<WebBackend*>(self);
  backend.firstDrawTimer_ = 0;
  const DrawList* list = std::exchange(backend.firstList_, nullptr);
  if (!list || backend.firstFrameMarked_ || backend.away_ || backend.contextLost_ || !backend.renderer_) return;
  backend.DrawAndMark(*list);
  backend.needsRedraw_ = false;
}

void WebBackend::DrawAndMark(const DrawList& drawList) {
  renderer_->Render(drawList, width_, height_);
  if (!firstFrameMarked_) {
    firstFrameMarked_ = true;
    ms3d_mark_first_frame();
  }
}

void WebBackend::Present() {
  if (!pending_ || away_ || contextLost_ || !renderer_) return;
  DrawAndMark(*pending_);
}

AudioDevice& WebBackend::Audio() { return *audio_; }

void WebBackend::KeepSaves() {
  if (savesKept_) return;
  // Set before the browser answers, so a refusal is not followed by another request.
  savesKept_ = true;
  ms3d_persist_storage();
}

bool WebBackend::OpenWebAddress(const std::string& url) {
  ms3d_open_url(url.c_str());
  return true;
}

void WebBackend::Announce(const std::string& text) { ms3d_announce(text.c_str()); }

void WebBackend::Vibrate(std::span<const int> pattern) {
  if (!pattern.empty()) ms3d_vibrate(pattern.data(), static_cast<int>(pattern.size()));
}

// The path must be relative, since joining an absolute one with `/` would drop the assets folder.
bool WebBackend::ReadAssetFile(const std::string& relativePath, std::string& contents) {
  return ReadWholeFile(std::filesystem::path(options_.assetsFolder) / relativePath, contents);
}

}  // namespace Engine

// Called by the page's pagehide listener.
extern "C" EMSCRIPTEN_KEEPALIVE void ms3d_page_closing() { Engine::WebCallbacks::PageClosing(); }
