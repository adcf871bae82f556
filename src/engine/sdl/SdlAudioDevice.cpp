#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/Logger.h"
#include "engine/sdl/MixerLibrary.h"

namespace Engine {
namespace {

// Every call to the mixer comes after the device opened, so its functions are loaded.
const MixerFunctions& Mixer() {
  std::string unused;
  return *LoadMixer(unused);
}

// Voice ids carry their channel in the low bits and a serial above, so an old
// id never reaches a newer sound that reused its channel.
constexpr int kSlotBits = 64;
constexpr int kSilentSlot = 63;
constexpr int kWaitingSlot = 62;  // played before the device was open
constexpr int kMaxSerial = (INT32_MAX / kSlotBits) - 1;

int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// The clip's samples converted by SDL to the device's format, in a buffer the
// chunk owns (freed with the chunk). Null when SDL cannot convert them.
Mix_Chunk* ConvertedChunk(const ClipData& clip, int frequency, Uint16 format, int channels) {
  SDL_AudioCVT cvt;
  const Uint8 clipChannels = static_cast<Uint8>(std::clamp(clip.channels, 1, 2));
  // A trailing half frame of a stereo clip is dropped rather than misaligning the data.
  const size_t bytes = clip.Samples().size() / clipChannels * clipChannels * sizeof(int16_t);
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, clipChannels, clip.sampleRate, format, static_cast<Uint8>(channels),
                        frequency) < 0)
    return nullptr;
  if (bytes == 0 || bytes > size_t(INT32_MAX) / size_t(std::max(cvt.len_mult, 1))) return nullptr;
  cvt.len = static_cast<int>(bytes);
  cvt.buf = static_cast<Uint8*>(SDL_malloc(bytes * size_t(std::max(cvt.len_mult, 1))));
  if (!cvt.buf) return nullptr;
  std::memcpy(cvt.buf, clip.Samples().data(), bytes);
  Mix_Chunk* chunk = SDL_ConvertAudio(&cvt) == 0 ? Mixer().QuickLoadRaw(cvt.buf, Uint32(cvt.len_cvt)) : nullptr;
  if (!chunk) {
    SDL_free(cvt.buf);
    return nullptr;
  }
  chunk->allocated = 1;
  return chunk;
}

double ClipLength(const ClipData& clip) {
  if (clip.lengthSeconds > 0.0) return clip.lengthSeconds;
  if (clip.sampleRate <= 0 || clip.channels <= 0) return 0.0;
  return double(clip.Samples().size()) / (double(clip.sampleRate) * clip.channels);
}

}  // namespace

void SdlAudioDevice::ChunkFree::operator()(Mix_Chunk* chunk) const { Mixer().FreeChunk(chunk); }

bool SdlAudioDevice::TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // The game's clips are mono 22050 Hz: opening in their format keeps each
  // converted chunk the size of its clip, with nothing lost.
  for (int rate : {22050, 44100}) {
    if (Mixer().OpenAudio(rate, MIX_DEFAULT_FORMAT, 1, 1024) == 0) {
      Mixer().AllocateChannels(kChannels);
      return true;
    }
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

SdlAudioDevice::SdlAudioDevice(TimedVoices::Clock clock, Opening opening) : silent_(std::move(clock)) {
  channelVoice_.fill(-1);
  if (opening == Opening::Now) StartOpening();
}

void SdlAudioDevice::StartOpening() {
  if (started_) return;
  started_ = true;
  opener_ = std::thread([this] {
    std::string error;
    mixerLoaded_ = LoadMixer(error) != nullptr;
    openedDevice_ = mixerLoaded_ && TryOpen();
    if (!openedDevice_) openError_ = mixerLoaded_ ? SDL_GetError() : error;
    openerDone_.store(true, std::memory_order_release);
  });
}

void SdlAudioDevice::Settle() {
  if (opener_.joinable() && openerDone_.load(std::memory_order_acquire)) FinishOpening();
}

SdlAudioDevice::Output SdlAudioDevice::Mode() {
  StartOpening();
  if (opener_.joinable()) FinishOpening();
  return output_;
}

void SdlAudioDevice::FinishOpening() {
  opener_.join();
  if (openedDevice_) {
    output_ = Output::Device;
  } else if (!mixerLoaded_) {
    output_ = Output::Silent;
    LogWarning("No sound can be played (" + openError_ + "); playing on silently");
  } else {
    // The fallback is quick (the wait was in giving up on real hardware), and
    // its process-wide hint is set on this thread only.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool dummy = TryOpen();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the next device looks for real hardware again
    output_ = dummy ? Output::DummyDriver : Output::Silent;
    LogWarning("No sound device could be opened (" + openError_ +
               (dummy ? "); sound plays through SDL's dummy driver, unheard" : "); playing on silently"));
  }
  std::vector<WaitingVoice> waiting = std::move(waiting_);
  waiting_.clear();
  for (const WaitingVoice& w : waiting) {
    // A silent fallback keeps timing them as they are.
    if (output_ != Output::Silent && silent_.IsPlaying(w.voice)) HandOver(w);
  }
}

void SdlAudioDevice::HandOver(const WaitingVoice& w) {
  Mix_Chunk* chunk = w.clip.Samples().empty() ? nullptr : ChunkFor(w.clip);
  if (!chunk) return;  // stays a silent voice of the right length
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mixer().QuerySpec(&frequency, &format, &channels);
  const double elapsed = silent_.Now() - w.startedAt;
  const size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(format) / 8) * size_t(std::max(channels, 1));
  const size_t skip = size_t(std::max(elapsed, 0.0) * frequency) * frameBytes;
  // A loop starts over from its beginning; a single sound from where it has got to.
  Mix_Chunk* start = chunk;
  ChunkPtr tail;
  if (!w.loop && skip > 0 && skip < chunk->alen) {
    tail.reset(Mixer().QuickLoadRaw(chunk->abuf + skip, static_cast<Uint32>(chunk->alen - skip)));
    if (tail) start = tail.get();
  }
  if (StartOnChannel(start, w.volume, w.loop, w.voice) < 0) return;
  silent_.Stop(w.voice);
  tails_[static_cast<size_t>(ChannelOf(w.voice))] = std::move(tail);
}

int SdlAudioDevice::StartOnChannel(Mix_Chunk* chunk, float volume, bool loop, int voice) {
  // Every channel busy: the sound is dropped, but its length still counts.
  int channel = Mixer().GroupAvailable(-1);
  if (channel < 0 || channel >= kChannels) return -1;
  Mixer().Volume(channel, MixerVolume(volume));
  if (Mixer().PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1) < 0) return -1;
  // The channel's previous tail has finished playing, or it would not be free.
  tails_[static_cast<size_t>(channel)].reset();
  if (voice < 0) voice = NextVoice(channel);
  channelVoice_[static_cast<size_t>(channel)] = voice;
  return voice;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (opener_.joinable()) FinishOpening();
  if (output_ == Output::Silent) return;
  Mixer().HaltChannel(-1);
  for (auto& tail : tails_) tail.reset();
  chunks_.clear();
  Mixer().CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const ClipData& clip) {
  auto it = chunks_.find(clip.pcm.get());
  if (it != chunks_.end() && it->second.sampleRate == clip.sampleRate && it->second.channels == clip.channels)
    return it->second.chunk.get();

  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mixer().QuerySpec(&frequency, &format, &channels);
  const std::span<const int16_t> samples = clip.Samples();
  const size_t bytes = samples.size() / size_t(std::clamp(clip.channels, 1, 2)) * size_t(clip.channels) * 2;
  Mix_Chunk* chunk = nullptr;
  const bool sameFormat = frequency == clip.sampleRate && channels == clip.channels && format == AUDIO_S16SYS &&
                          SDL_BYTEORDER == SDL_LIL_ENDIAN && bytes <= UINT32_MAX;
  if (sameFormat) {
    // The mixer only reads the buffer.
    chunk = Mixer().QuickLoadRaw(reinterpret_cast<Uint8*>(const_cast<int16_t*>(samples.data())), Uint32(bytes));
  } else {
    chunk = ConvertedChunk(clip, frequency, format, channels);
  }
  if (!chunk) {
    LogWarning("Sound '" + clip.name + "' could not be loaded (" + SDL_GetError() + "); it plays silently");
    return nullptr;
  }
  CachedClip& cached = chunks_[clip.pcm.get()];
  cached.chunk.reset(chunk);
  cached.pcm = clip.pcm;
  cached.sampleRate = clip.sampleRate;
  cached.channels = clip.channels;
  return chunk;
}

int SdlAudioDevice::NextVoice(int slot) {
  int serial = nextSerial_;
  nextSerial_ = nextSerial_ >= kMaxSerial ? 1 : nextSerial_ + 1;
  return serial * kSlotBits + slot;
}

int SdlAudioDevice::PlaySilently(const ClipData& clip, bool loop, int slot) {
  int voice = NextVoice(slot);
  silent_.Start(voice, ClipLength(clip), loop);
  return voice;
}

int SdlAudioDevice::ChannelOf(int voice) const {
  if (voice < 0) return -1;
  int slot = voice % kSlotBits;
  if (slot < kChannels && channelVoice_[static_cast<size_t>(slot)] == voice) return slot;
  if (slot != kWaitingSlot) return -1;
  for (int channel = 0; channel < kChannels; ++channel)  // handed over from the waiting list
    if (channelVoice_[static_cast<size_t>(channel)] == voice) return channel;
  return -1;
}

int SdlAudioDevice::Play(const ClipData& clip, float volume, bool loop) {
  Settle();
  if (!IsOpen()) {
    int voice = PlaySilently(clip, loop, kWaitingSlot);
    waiting_.push_back({voice, clip, volume, loop, silent_.Now()});
    return voice;
  }
  if (output_ == Output::Silent || clip.Samples().empty()) return PlaySilently(clip, loop, kSilentSlot);
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return PlaySilently(clip, loop, kSilentSlot);
  int voice = StartOnChannel(chunk, volume, loop, -1);
  return voice >= 0 ? voice : PlaySilently(clip, loop, kSilentSlot);
}

void SdlAudioDevice::Stop(int voice) {
  if (voice < 0) return;
  Settle();
  std::erase_if(waiting_, [voice](const WaitingVoice& w) { return w.voice == voice; });
  silent_.Stop(voice);
  int channel = ChannelOf(voice);
  if (channel < 0) return;
  Mixer().HaltChannel(channel);
  channelVoice_[static_cast<size_t>(channel)] = -1;
}

void SdlAudioDevice::SetVolume(int voice, float volume) {
  Settle();
  for (WaitingVoice& w : waiting_)
    if (w.voice == voice) w.volume = volume;
  int channel = ChannelOf(voice);
  if (channel >= 0) Mixer().Volume(channel, MixerVolume(volume));
}

void SdlAudioDevice::Release(const ClipData& clip) {
  Settle();
  const auto it = chunks_.find(clip.pcm.get());
  if (it == chunks_.end() || output_ == Output::Silent) return;
  const Mix_Chunk* chunk = it->second.chunk.get();
  // A channel may play it whole, or its tail (part of the same buffer).
  for (int channel = 0; channel < kChannels; ++channel) {
    const Mix_Chunk* playing = Mixer().Playing(channel) ? Mixer().GetChunk(channel) : nullptr;
    if (playing && playing->abuf >= chunk->abuf && playing->abuf < chunk->abuf + chunk->alen) return;
  }
  chunks_.erase(it);
}

bool SdlAudioDevice::IsPlaying(int voice) const {
  if (voice < 0) return false;
  if (silent_.IsPlaying(voice)) return true;
  int channel = ChannelOf(voice);
  return channel >= 0 && Mixer().Playing(channel) != 0;
}

}  // namespace Engine
