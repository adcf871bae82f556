#include "engine/web/WebAudioDevice.h"

#include <emscripten.h>

#include <algorithm>
#include <limits>

namespace Engine {
namespace {

// clang-format off
EM_JS(void, ms3d_audio_open, (), {
  const Context = window.AudioContext || window.webkitAudioContext;
  const audio = Module.ms3dAudio = { context: null, held: false, clips: [], voices: new Map() };
  if (!Context) return;
  try { audio.context = new Context(); } catch (e) { return; }
  // A running context costs the audio thread even in silence: it runs only
  // while a voice plays. Browsers start it suspended; a touch, click or key
  // lets it resume.
  // Before a gesture the browser refuses to resume (and says so each time).
  audio.unlocked = false;
  audio.wake = () => {
    if (audio.unlocked && audio.voices.size > 0 && audio.context.state === "suspended" && !audio.held)
      audio.context.resume().then(audio.rest, () => {});  // the last voice may have ended meanwhile
  };
  audio.rest = () => {
    if (audio.voices.size === 0 && audio.context.state !== "closed") audio.context.suspend();
  };
  const unlock = () => {
    audio.unlocked = true;
    audio.wake();
  };
  audio.rest();
  for (const type of ["touchend", "mousedown", "keydown"]) document.addEventListener(type, unlock, true);
});

EM_JS(void, ms3d_audio_close, (), {
  const audio = Module.ms3dAudio;
  if (audio && audio.context) audio.context.close();
  Module.ms3dAudio = null;
});

EM_JS(void, ms3d_audio_clip, (int id, const short* samples, int frames, int channels, int rate), {
  const audio = Module.ms3dAudio;
  if (!audio || !audio.context) return;
  const buffer = audio.context.createBuffer(channels, Math.max(frames, 1), rate);
  const pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = pcm[i * channels + c] / 32768;
  }
  audio.clips[id] = buffer;
});

EM_JS(void, ms3d_audio_play, (int voice, int clip, float volume, bool loop), {
  const audio = Module.ms3dAudio;
  if (!audio || !audio.context || !audio.clips[clip]) return;
  const source = audio.context.createBufferSource();
  source.buffer = audio.clips[clip];
  source.loop = loop;
  const gain = audio.context.createGain();
  gain.gain.value = volume;
  source.connect(gain).connect(audio.context.destination);
  source.onended = () => {
    audio.voices.delete(voice);
    audio.rest();
  };
  audio.voices.set(voice, { source: source, gain: gain });
  source.start();
  audio.wake();
});

EM_JS(void, ms3d_audio_stop, (int voice), {
  const audio = Module.ms3dAudio;
  const v = audio && audio.voices.get(voice);
  if (!v) return;
  v.source.onended = null;
  v.source.stop();
  audio.voices.delete(voice);
  audio.rest();
});

EM_JS(void, ms3d_audio_volume, (int voice, float volume), {
  const audio = Module.ms3dAudio;
  const v = audio && audio.voices.get(voice);
  if (v) v.gain.gain.value = volume;
});
EM_JS(void, ms3d_audio_hold, (bool held), {
  const audio = Module.ms3dAudio;
  if (!audio || !audio.context) return;
  audio.held = held;
  if (held) audio.context.suspend();
  else audio.wake();
});
// clang-format on

}  // namespace

WebAudioDevice::WebAudioDevice(Clock clock) : clock_(std::move(clock)) { ms3d_audio_open(); }

WebAudioDevice::~WebAudioDevice() { ms3d_audio_close(); }

int WebAudioDevice::ClipId(const ClipData& clip) {
  auto found = clips_.find(clip.name);
  if (found != clips_.end()) return found->second;
  int id = int(clips_.size());
  clips_.emplace(clip.name, id);
  int channels = std::max(clip.channels, 1);
  ms3d_audio_clip(id, clip.Samples().data(), int(clip.Samples().size()) / channels, channels, clip.sampleRate);
  return id;
}

int WebAudioDevice::Play(const ClipData& clip, float volume, bool loop) {
  int voice = nextVoice_++;
  if (!clip.Samples().empty()) ms3d_audio_play(voice, ClipId(clip), volume, loop);
  double endsAt = loop ? std::numeric_limits<double>::infinity() : clock_() + clip.lengthSeconds;
  voices_.push_back({voice, endsAt});
  return voice;
}

void WebAudioDevice::Stop(int voice) {
  ms3d_audio_stop(voice);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void WebAudioDevice::SetVolume(int voice, float volume) { ms3d_audio_volume(voice, volume); }

void WebAudioDevice::DropFinished() const {
  double now = clock_();
  std::erase_if(voices_, [&](const Voice& v) { return v.endsAt <= now; });
}

bool WebAudioDevice::IsPlaying(int voice) const {
  DropFinished();
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void WebAudioDevice::Hold(bool held) { ms3d_audio_hold(held); }

}  // namespace Engine
