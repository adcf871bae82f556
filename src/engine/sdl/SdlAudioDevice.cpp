#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/Logger.h"

namespace Engine {
namespace {

// Voice ids carry their channel in the low bits and a serial above, so an old
// id never reaches a newer sound that reused its channel.
constexpr int kSlotBits = 64;
constexpr int kSilentSlot = 63;
constexpr int kWaitingSlot = 62;  // played before the device was open
constexpr int kMaxSerial = (INT32_MAX / kSlotBits) - 1;

// The clip's samples converted by SDL to the device's format. Empty when SDL
// cannot convert them.
std::vector<int16_t> Converted(const ClipData& clip, int frequency) {
  SDL_AudioCVT cvt;
  const Uint8 clipChannels = static_cast<Uint8>(std::clamp(clip.channels, 1, 2));
  // A trailing half frame of a stereo clip is dropped rather than misaligning the data.
  const size_t bytes = clip.Samples().size() / clipChannels * clipChannels * sizeof(int16_t);
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, clipChannels, clip.sampleRate, AUDIO_S16SYS, 1, frequency) < 0) return {};
  const size_t mult = size_t(std::max(cvt.len_mult, 1));
  if (bytes == 0 || bytes > size_t(INT32_MAX) / mult) return {};
  std::vector<int16_t> buffer((bytes * mult + 1) / sizeof(int16_t));
  std::memcpy(buffer.data(), clip.Samples().data(), bytes);
  cvt.len = static_cast<int>(bytes);
  cvt.buf = reinterpret_cast<Uint8*>(buffer.data());
  if (SDL_ConvertAudio(&cvt) != 0) return {};
  buffer.resize(size_t(cvt.len_cvt) / sizeof(int16_t));
  buffer.shrink_to_fit();
  return buffer;
}

// Locks out the audio thread's mixing for a scope.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~DeviceLock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

double ClipLength(const ClipData& clip) {
  if (clip.lengthSeconds > 0.0) return clip.lengthSeconds;
  if (clip.sampleRate <= 0 || clip.channels <= 0) return 0.0;
  return double(clip.Samples().size()) / (double(clip.sampleRate) * clip.channels);
}

}  // namespace

SDL_AudioDeviceID SdlAudioDevice::TryOpen(void* mixer, int& rate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  // The game's clips are mono 22050 Hz: a device in their format plays them
  // with no copy, and SDL converts the mix for the hardware.
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Mix;
  want.userdata = mixer;
  SDL_AudioSpec got{};
  if (SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0)) {
    rate = got.freq;
    SDL_PauseAudioDevice(device, 0);
    return device;
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}

void SdlAudioDevice::Mix(void* mixer, Uint8* stream, int bytes) {
  std::memset(stream, 0, static_cast<size_t>(bytes));  // silence in signed 16-bit
  static_cast<ChannelMixer*>(mixer)->MixInto({reinterpret_cast<int16_t*>(stream), size_t(bytes) / sizeof(int16_t)});
}

SdlAudioDevice::SdlAudioDevice(TimedVoices::Clock clock) : silent_(std::move(clock)) {
  channelVoice_.fill(-1);
  opener_ = std::thread([this] {
    device_ = TryOpen(&mixer_, rate_);
    if (!device_) openError_ = SDL_GetError();
    openerDone_.store(true, std::memory_order_release);
  });
}

void SdlAudioDevice::Settle() {
  if (opener_.joinable() && openerDone_.load(std::memory_order_acquire)) FinishOpening();
}

SdlAudioDevice::Output SdlAudioDevice::Mode() {
  if (opener_.joinable()) FinishOpening();
  return output_;
}

void SdlAudioDevice::FinishOpening() {
  opener_.join();
  if (device_) {
    output_ = Output::Device;
  } else {
    // The fallback is quick (the wait was in giving up on real hardware), and
    // its process-wide hint is set on this thread only.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    device_ = TryOpen(&mixer_, rate_);
    const bool dummy = device_ != 0;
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
  const CachedClip* cached = w.clip.Samples().empty() ? nullptr : ChunkFor(w.clip);
  if (!cached) return;  // stays a silent voice of the right length
  const double elapsed = silent_.Now() - w.startedAt;
  // A loop starts over from its beginning; a single sound from where it has got to.
  const size_t skip = w.loop ? 0 : size_t(std::max(elapsed, 0.0) * rate_);
  if (skip >= cached->samples.size()) return;
  if (StartOnChannel(*cached, skip, w.volume, w.loop, w.voice) < 0) return;
  silent_.Stop(w.voice);
}

int SdlAudioDevice::StartOnChannel(const CachedClip& clip, size_t start, float volume, bool loop, int voice) {
  // Every channel busy: the sound is dropped, but its length still counts.
  DeviceLock lock(device_);
  const int channel = mixer_.Start(clip.samples, start, volume, loop);
  if (channel < 0) return -1;
  if (voice < 0) voice = NextVoice(channel);
  channelVoice_[static_cast<size_t>(channel)] = voice;
  return voice;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (opener_.joinable()) FinishOpening();
  if (output_ == Output::Silent) return;
  SDL_CloseAudioDevice(device_);  // waits out the audio thread
  chunks_.clear();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const SdlAudioDevice::CachedClip* SdlAudioDevice::ChunkFor(const ClipData& clip) {
  auto it = chunks_.find(clip.pcm.get());
  if (it != chunks_.end() && it->second.sampleRate == clip.sampleRate && it->second.channels == clip.channels)
    return &it->second;

  CachedClip made;
  made.pcm = clip.pcm;
  made.sampleRate = clip.sampleRate;
  made.channels = clip.channels;
  if (rate_ == clip.sampleRate && clip.channels == 1) {
    made.samples = clip.Samples();  // the mixer only reads them
  } else {
    made.converted = Converted(clip, rate_);
    made.samples = made.converted;
  }
  if (made.samples.empty()) {
    LogWarning("Sound '" + clip.name + "' could not be loaded (" + SDL_GetError() + "); it plays silently");
    return nullptr;
  }
  DeviceLock lock(device_);  // a channel may still play the entry this replaces
  CachedClip& cached = chunks_[clip.pcm.get()];
  cached = std::move(made);
  if (!cached.converted.empty()) cached.samples = cached.converted;
  return &cached;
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
  const CachedClip* cached = ChunkFor(clip);
  if (!cached) return PlaySilently(clip, loop, kSilentSlot);
  int voice = StartOnChannel(*cached, 0, volume, loop, -1);
  return voice >= 0 ? voice : PlaySilently(clip, loop, kSilentSlot);
}

void SdlAudioDevice::Stop(int voice) {
  if (voice < 0) return;
  Settle();
  std::erase_if(waiting_, [voice](const WaitingVoice& w) { return w.voice == voice; });
  silent_.Stop(voice);
  int channel = ChannelOf(voice);
  if (channel < 0) return;
  {
    DeviceLock lock(device_);
    mixer_.Halt(channel);
  }
  channelVoice_[static_cast<size_t>(channel)] = -1;
}

void SdlAudioDevice::SetVolume(int voice, float volume) {
  Settle();
  for (WaitingVoice& w : waiting_)
    if (w.voice == voice) w.volume = volume;
  int channel = ChannelOf(voice);
  if (channel < 0) return;
  DeviceLock lock(device_);
  mixer_.SetVolume(channel, volume);
}

void SdlAudioDevice::Release(const ClipData& clip) {
  Settle();
  const auto it = chunks_.find(clip.pcm.get());
  if (it == chunks_.end() || output_ == Output::Silent) return;
  {
    // A channel may play it whole, or from part way in.
    DeviceLock lock(device_);
    if (mixer_.Uses(it->second.samples)) return;
  }
  chunks_.erase(it);
}

bool SdlAudioDevice::IsPlaying(int voice) const {
  if (voice < 0) return false;
  if (silent_.IsPlaying(voice)) return true;
  int channel = ChannelOf(voice);
  if (channel < 0) return false;
  DeviceLock lock(device_);
  return mixer_.Playing(channel);
}

int SdlAudioDevice::PlayingChannels() const {
  DeviceLock lock(device_);
  return mixer_.PlayingCount();
}

double SdlAudioDevice::CachedSeconds(const ClipData& clip) const {
  const auto it = chunks_.find(clip.pcm.get());
  return it == chunks_.end() || rate_ <= 0 ? 0.0 : double(it->second.samples.size()) / rate_;
}

}  // namespace Engine
