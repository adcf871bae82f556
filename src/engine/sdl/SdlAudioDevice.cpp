#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Logger.h"
#include "engine/sdl/WavFile.h"

namespace Engine {
namespace {

// Voice ids carry their channel in the low bits and a serial above, so an old
// id never reaches a newer sound that reused its channel.
constexpr int kSlotBits = 64;
constexpr int kSilentSlot = 63;
constexpr int kMaxSerial = (INT32_MAX / kSlotBits) - 1;

int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

double ClipLength(const ClipData& clip) {
  if (clip.lengthSeconds > 0.0) return clip.lengthSeconds;
  if (clip.sampleRate <= 0 || clip.channels <= 0) return 0.0;
  return double(clip.samples.size()) / (double(clip.sampleRate) * clip.channels);
}

}  // namespace

void SdlAudioDevice::ChunkFree::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

bool SdlAudioDevice::TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // The game's clips are 22050 Hz: opening at their rate keeps the converted
  // chunks at half the memory of 44100 Hz, with nothing lost.
  for (int rate : {22050, 44100}) {
    if (Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
      Mix_AllocateChannels(kChannels);
      return true;
    }
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

SdlAudioDevice::SdlAudioDevice(SilentVoices::Clock clock) : silent_(std::move(clock)) {
  channelVoice_.fill(-1);
  if (TryOpen()) {
    output_ = Output::Device;
    return;
  }
  std::string reason = SDL_GetError();
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  bool dummy = TryOpen();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the next device looks for real hardware again
  if (dummy) {
    output_ = Output::DummyDriver;
    LogWarning("No sound device could be opened (" + reason + "); sound plays through SDL's dummy driver, unheard");
    return;
  }
  output_ = Output::Silent;
  LogWarning("No sound device could be opened (" + reason + "); playing on silently");
}

SdlAudioDevice::~SdlAudioDevice() {
  if (output_ == Output::Silent) return;
  Mix_HaltChannel(-1);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const ClipData& clip) {
  std::string key = clip.name.empty() ? "@" + std::to_string(reinterpret_cast<uintptr_t>(&clip)) : clip.name;
  auto it = chunks_.find(key);
  if (it != chunks_.end() && it->second.samples == clip.samples.size() && it->second.sampleRate == clip.sampleRate &&
      it->second.channels == clip.channels)
    return it->second.chunk.get();

  std::vector<uint8_t> wav = BuildWav(clip);
  SDL_RWops* source = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
  if (!chunk) {
    LogWarning("Sound '" + clip.name + "' could not be loaded (" + SDL_GetError() + "); it plays silently");
    return nullptr;
  }
  CachedClip& cached = chunks_[key];
  cached.chunk.reset(chunk);
  cached.samples = clip.samples.size();
  cached.sampleRate = clip.sampleRate;
  cached.channels = clip.channels;
  return chunk;
}

int SdlAudioDevice::NextVoice(int slot) {
  int serial = nextSerial_;
  nextSerial_ = nextSerial_ >= kMaxSerial ? 1 : nextSerial_ + 1;
  return serial * kSlotBits + slot;
}

int SdlAudioDevice::PlaySilently(const ClipData& clip, bool loop) {
  int voice = NextVoice(kSilentSlot);
  silent_.Start(voice, ClipLength(clip), loop);
  return voice;
}

int SdlAudioDevice::ChannelOf(int voice) const {
  if (voice < 0) return -1;
  int slot = voice % kSlotBits;
  if (slot >= kChannels) return -1;
  return channelVoice_[static_cast<size_t>(slot)] == voice ? slot : -1;
}

int SdlAudioDevice::Play(const ClipData& clip, float volume, bool loop) {
  if (output_ == Output::Silent || clip.samples.empty()) return PlaySilently(clip, loop);
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return PlaySilently(clip, loop);
  // Every channel busy: the sound is dropped, but its length still counts.
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0 || channel >= kChannels) return PlaySilently(clip, loop);
  Mix_Volume(channel, MixerVolume(volume));
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return PlaySilently(clip, loop);
  int voice = NextVoice(channel);
  channelVoice_[static_cast<size_t>(channel)] = voice;
  return voice;
}

void SdlAudioDevice::Stop(int voice) {
  if (voice < 0) return;
  if (voice % kSlotBits == kSilentSlot) {
    silent_.Stop(voice);
    return;
  }
  int channel = ChannelOf(voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  channelVoice_[static_cast<size_t>(channel)] = -1;
}

void SdlAudioDevice::SetVolume(int voice, float volume) {
  int channel = ChannelOf(voice);
  if (channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

bool SdlAudioDevice::IsPlaying(int voice) const {
  if (voice < 0) return false;
  if (voice % kSlotBits == kSilentSlot) return silent_.IsPlaying(voice);
  int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace Engine
