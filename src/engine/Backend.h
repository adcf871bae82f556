#pragma once
// The seam between the engine and a platform. Three implementations exist:
// headless (fixed step, scripted pointer, silent sound), sdl (window, GLES 3,
// SDL_mixer, real clock, touch and mouse) and web (WebGL 2 canvas, touch and
// mouse, Web Audio, page lifecycle).
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/draw/DrawList.h"

namespace Engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Cancel ends a press that became something else (a second finger made it a
// pinch): it is released without being a tap.
enum class PointerAction : uint8_t { Down, Up, Move, Cancel };
enum class PointerButton : uint8_t { Primary, Secondary };

struct PointerEvent {
  PointerAction action = PointerAction::Move;
  PointerButton button = PointerButton::Primary;
  glm::vec2 position{0.0f};  // screen pixels, origin bottom-left
};

// The keys a game is played with, by what they do on any keyboard layout.
enum class Key : uint8_t { Up, Down, Left, Right, Space, Enter, Escape, Tab, F };

struct KeyPress {
  Key key = Key::Enter;
  bool shift = false;
};

// A key by the name a browser gives it (KeyboardEvent.key: "ArrowUp", " ",
// "Enter", "f"), which automation uses too; false for any other key.
bool KeyFromName(std::string_view name, Key& key);

// A pinch, a two-finger drag, the mouse wheel or a right or middle drag: the
// view zooms by `zoom` about `focus` and moves by `pan` (screen pixels,
// origin bottom-left).
struct ViewGesture {
  glm::vec2 focus{0.0f};
  float zoom = 1.0f;
  glm::vec2 pan{0.0f};
};

// Everything a backend reports for one frame.
struct FrameEvents {
  std::vector<PointerEvent> pointer;
  std::vector<ViewGesture> gestures;
  std::vector<KeyPress> keys;  // pressed this frame, a held key's repeats included
  bool pause = false;          // application went to the background
  bool resume = false;         // application came back
  bool quit = false;           // window closed, or a signal to end (SIGTERM, SIGINT, SIGHUP)
  // Seconds the backend waited for an event before this frame: real time
  // that passed, but not time anything played through, so no frame's delta.
  double idleSeconds = 0.0;
};

struct ScreenInfo {
  int width = 1080;
  int height = 1920;
  Rect safeArea{0, 0, 1080, 1920};
  friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// A decoded clip: mono or stereo 16-bit samples. Headless keeps only the length.
struct ClipData {
  std::string name;
  double lengthSeconds = 0.0;
  int sampleRate = 22050;
  int channels = 1;
  // Interleaved; may be empty (headless). Shared, so a device can play them without a copy of its own.
  std::shared_ptr<const std::vector<int16_t>> pcm;
  // The device holds the sound itself (a page decodes its sounds into the
  // browser's own buffers): no samples here, only the length.
  bool heldByDevice = false;
  std::span<const int16_t> Samples() const { return pcm ? std::span<const int16_t>(*pcm) : std::span<const int16_t>(); }
};

// Sound output. Voices are opaque ids handed out by Play.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Starts `clip` from its beginning; returns a voice id (or -1 when silent).
  virtual int Play(const ClipData& clip, float volume, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  // Readies a clip that has just been decoded, so that its first Play costs
  // what the next ones do (a browser builds its sample buffer here).
  virtual void Prepare(const ClipData& /*clip*/) {}
  // True when the device already holds the sound of this asset file and has
  // described it in `out` (heldByDevice set): it is then not read as a file.
  virtual bool HeldClip(const std::string& /*relativePath*/, ClipData& /*out*/) { return false; }
  // The player of these samples lets them go: a device that keeps them (or
  // a copy) for later plays drops them, once none of its voices plays them.
  virtual void Release(const ClipData& /*clip*/) {}
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Gathers this frame's input and lifecycle events.
  virtual void PollEvents(FrameEvents& events) = 0;
  // Seconds since the previous frame (fixed in headless).
  virtual double FrameDelta() = 0;
  virtual ScreenInfo Screen() const = 0;
  virtual void Render(const DrawList& drawList) = 0;
  // False lets the engine skip building draw lists nobody looks at (headless).
  virtual bool WantsDrawList() const { return true; }
  // True when the picture on show was lost (the window was exposed, the GL
  // context was made again): the next frame is drawn even if nothing changed.
  virtual bool NeedsRedraw() const { return false; }
  // After a frame that drew nothing: the engine has nothing to do for
  // `seconds` (infinity: until an event), so the next PollEvents may wait
  // that long for one instead of running frames.
  virtual void MayWait(double /*seconds*/) {}
  // Scenes were loaded or unloaded this frame: what the old ones and the
  // files read for the new ones freed may go back to the system.
  virtual void ScenesChanged() {}
  virtual AudioDevice& Audio() = 0;
  // Opens a web address in the browser or store app, without a shell; false
  // (and a warning) for anything but an http or https address, whatever the
  // backend: another scheme (javascript:, file:, a custom one) may run code.
  bool OpenURL(const std::string& url);
  // A short buzz a player feels: milliseconds on, off, on, ... Where the
  // device cannot vibrate (a desktop) nothing happens.
  virtual void Vibrate(std::span<const int> /*pattern*/) {}
  // Tells a screen reader something worth hearing (the page's live region).
  virtual void Announce(const std::string& /*text*/) {}
  // Reads an asset file relative to the assets folder; false when missing or
  // when the path is not a safe asset path (Assets.h), whatever the backend.
  bool ReadAsset(const std::string& relativePath, std::string& contents);

  // The saves now hold something the player would miss: where the platform may
  // evict stored data under pressure, ask it to keep them.
  virtual void KeepSaves() {}

 protected:
  // Reads a path already found safe; by default from Assets::Folder().
  virtual bool ReadAssetFile(const std::string& relativePath, std::string& contents);
  // Opens an address already found to be http or https.
  virtual bool OpenWebAddress(const std::string& url) = 0;
};

// True for an http:// or https:// address (the scheme in any case).
bool IsWebAddress(std::string_view url);

}  // namespace Engine
