#include "engine/web/WebAudioDevice.h"

#include <emscripten.h>

#include <algorithm>

namespace Engine {
namespace {

// clang-format off
EM_JS(void, ms3d_audio_open, (), {
  const Context = window.AudioContext || window.webkitAudioContext;
  const audio = Module.ms3dAudio = { context: null, held: false, clips: [], voices: new Map() };
  if (!Context) return;
  // A running context costs the audio thread even in silence: it runs only
  // while a voice plays. Before a gesture the browser would only start it
  // suspended, and opening one costs the start-up time, so it is opened at
  // the first touch, click or key; voices asked for before then start there.
  audio.start = (v) => {
    v.source = audio.context.createBufferSource();
    v.source.buffer = audio.clips[v.clip];
    v.source.loop = v.loop;
    v.gain = audio.context.createGain();
    v.gain.gain.value = v.volume;
    v.source.connect(v.gain).connect(audio.context.destination);
    v.source.onended = () => {
      audio.voices.delete(v.id);
      audio.rest();
    };
    v.source.start();
  };
  audio.wake = () => {
    if (audio.context && audio.voices.size > 0 && audio.context.state === "suspended" && !audio.held)
      audio.context.resume().then(audio.rest, () => {});  // the last voice may have ended meanwhile
  };
  audio.rest = () => {
    if (audio.context && audio.voices.size === 0 && audio.context.state !== "closed") audio.context.suspend();
  };
  const unlock = () => {
    for (const type of ["touchend", "mousedown", "keydown"]) document.removeEventListener(type, unlock, true);
    try { audio.context = new Context(); } catch (e) { return; }
    if (audio.held) audio.context.suspend();
    for (const v of audio.voices.values()) audio.start(v);
    audio.rest();
    audio.wake();
  };
  for (const type of ["touchend", "mousedown", "keydown"]) document.addEventListener(type, unlock, true);
});

EM_JS(void, ms3d_audio_close, (), {
  const audio = Module.ms3dAudio;
  if (audio && audio.context) audio.context.close();
  Module.ms3dAudio = null;
});

// Buffers need no context, so clips are ready before the first touch.
EM_JS(void, ms3d_audio_clip, (int id, const short* samples, int frames, int channels, int rate), {
  const audio = Module.ms3dAudio;
  if (!audio || typeof AudioBuffer !== "function") return;
  const buffer = new AudioBuffer({ numberOfChannels: channels, length: Math.max(frames, 1), sampleRate: rate });
  const pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = pcm[i * channels + c] / 32768;
  }
  audio.clips[id] = buffer;
});

EM_JS(void, ms3d_audio_play, (int voice, int clip, float volume, bool loop), {
  const audio = Module.ms3dAudio;
  if (!audio || !audio.clips[clip]) return;
  const v = { id: voice, clip: clip, volume: volume, loop: loop, source: null, gain: null };
  audio.voices.set(voice, v);
  if (!audio.context) return;
  audio.start(v);
  audio.wake();
});

EM_JS(void, ms3d_audio_stop, (int voice), {
  const audio = Module.ms3dAudio;
  const v = audio && audio.voices.get(voice);
  if (!v) return;
  if (v.source) {
    v.source.onended = null;
    v.source.stop();
  }
  audio.voices.delete(voice);
  audio.rest();
});

EM_JS(void, ms3d_audio_volume, (int voice, float volume), {
  const audio = Module.ms3dAudio;
  const v = audio && audio.voices.get(voice);
  if (!v) return;
  v.volume = volume;
  if (v.gain) v.gain.gain.value = volume;
});
EM_JS(void, ms3d_audio_hold, (bool held), {
  const audio = Module.ms3dAudio;
  if (!audio) return;
  audio.held = held;
  if (!audio.context) return;
  if (held) audio.context.suspend();
  else audio.wake();
});
// clang-format on

}  // namespace

WebAudioDevice::WebAudioDevice(TimedVoices::Clock clock) : voices_(std::move(clock)) { ms3d_audio_open(); }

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

// The buffer is built as the clip arrives, not in the frame that first plays
// it: a cascade's first tile sounds would otherwise each cost a frame's budget.
void WebAudioDevice::Prepare(const ClipData& clip) {
  if (!clip.Samples().empty()) ClipId(clip);
}

int WebAudioDevice::Play(const ClipData& clip, float volume, bool loop) {
  int voice = nextVoice_++;
  if (!clip.Samples().empty()) ms3d_audio_play(voice, ClipId(clip), volume, loop);
  voices_.Start(voice, clip.lengthSeconds, loop);
  return voice;
}

void WebAudioDevice::Stop(int voice) {
  ms3d_audio_stop(voice);
  voices_.Stop(voice);
}

void WebAudioDevice::SetVolume(int voice, float volume) { ms3d_audio_volume(voice, volume); }

bool WebAudioDevice::IsPlaying(int voice) const { return voices_.IsPlaying(voice); }

void WebAudioDevice::Hold(bool held) { ms3d_audio_hold(held); }

}  // namespace Engine
