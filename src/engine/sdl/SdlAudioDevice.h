#pragma once
// Sound through SDL's audio device, mixed on its channels (ChannelMixer).
// Each distinct clip is played straight from its samples when the device has
// their format, else converted once. When no sound device opens it retries with SDL's dummy
// driver, and failing that plays silently with each clip's real length.
//
// Opening the device can wait on the system's sound probing (about 100 ms
// with no sound card), so it runs on a worker thread. Sounds asked for in the
// meantime are timed silently and handed to the mixer once it is open, from
// the point they have reached.
#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <SDL_audio.h>

#include "engine/Backend.h"
#include "engine/TimedVoices.h"
#include "engine/sdl/ChannelMixer.h"

namespace Engine {

class SdlAudioDevice final : public AudioDevice {
 public:
  enum class Output { Device, DummyDriver, Silent };
  static constexpr int kChannels = ChannelMixer::kChannels;

  // Starts opening the device. Make it after the window: the dummy-driver
  // fallback sets a process-wide SDL hint. `clock` times the voices no mixer
  // channel plays (the engine clock when empty).
  explicit SdlAudioDevice(TimedVoices::Clock clock = {});
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int Play(const ClipData& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;
  void Release(const ClipData& clip) override;

  // Finishes opening once the worker is done (never waits); call it each frame.
  void Settle();
  // Waits until the device is open, then tells how it plays.
  Output Mode();
  bool IsOpen() const { return !opener_.joinable(); }
  // Clips made ready to play so far (one per distinct clip).
  size_t CachedClips() const { return chunks_.size(); }
  // Mixer channels playing now.
  int PlayingChannels() const;
  // Seconds of the device's samples held for `clip`; 0 when none are.
  double CachedSeconds(const ClipData& clip) const;
  // The device's sample rate (0 until it is open).
  int DeviceRate() const { return rate_; }

 private:
  struct CachedClip {
    // Held while the samples are played (they may be these very ones, with
    // no copy of their own), so that no other clip's come to the same address.
    std::shared_ptr<const std::vector<int16_t>> pcm;
    std::span<const int16_t> samples;  // in the device's format
    std::vector<int16_t> converted;    // when the clip's format was not
    int sampleRate = 0;
    int channels = 0;
  };
  struct WaitingVoice {
    int voice;
    ClipData clip;  // shares the samples
    float volume;
    bool loop;
    double startedAt;
  };

  // The opened device, 0 when none opens.
  static SDL_AudioDeviceID TryOpen(void* mixer, int& rate);
  static void Mix(void* mixer, Uint8* stream, int bytes);
  void FinishOpening();
  void HandOver(const WaitingVoice& waiting);
  const CachedClip* ChunkFor(const ClipData& clip);
  int NextVoice(int slot);
  int PlaySilently(const ClipData& clip, bool loop, int slot);
  int ChannelOf(int voice) const;
  // The voice now on a free channel (`voice`, or a new id when negative); -1 when none is free.
  int StartOnChannel(const CachedClip& clip, size_t start, float volume, bool loop, int voice);

  Output output_ = Output::Silent;
  std::thread opener_;
  std::atomic<bool> openerDone_{false};
  SDL_AudioDeviceID device_ = 0;  // the worker's result, read after it is joined
  int rate_ = 0;
  std::string openError_;
  std::vector<WaitingVoice> waiting_;
  std::unordered_map<const void*, CachedClip> chunks_;  // by the samples they were made from
  std::array<int, kChannels> channelVoice_{};
  ChannelMixer mixer_;  // under the device's lock
  int nextSerial_ = 1;
  TimedVoices silent_;
};

}  // namespace Engine
