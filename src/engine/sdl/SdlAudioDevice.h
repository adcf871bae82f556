#pragma once
// Sound through SDL_mixer. One Mix_Chunk per distinct clip: played straight
// from the clip's samples when the device has their format, else converted
// once. When no sound device opens it retries with SDL's dummy
// driver, and failing that plays silently with each clip's real length.
//
// Opening the device can wait on the system's sound probing (about 100 ms
// with no sound card), so it runs on a worker thread. Sounds asked for in the
// meantime are timed silently and handed to the mixer once it is open, from
// the point they have reached. SDL_mixer itself is loaded on that worker
// (MixerLibrary.h); without it the game plays on silently.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/Backend.h"
#include "engine/TimedVoices.h"

struct Mix_Chunk;

namespace Engine {

class SdlAudioDevice final : public AudioDevice {
 public:
  enum class Output { Device, DummyDriver, Silent };
  static constexpr int kChannels = 32;

  enum class Opening { Now, WhenAsked };
  // Starts opening the device, or with `WhenAsked` at StartOpening. Make it
  // after the window: the dummy-driver fallback sets a process-wide SDL hint.
  // `clock` times the voices no mixer channel plays (the engine clock when empty).
  explicit SdlAudioDevice(TimedVoices::Clock clock = {}, Opening opening = Opening::Now);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int Play(const ClipData& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;
  void Release(const ClipData& clip) override;

  // Starts the worker that opens the device, if not started yet.
  void StartOpening();
  // Finishes opening once the worker is done (never waits); call it each frame.
  void Settle();
  // Waits until the device is open, then tells how it plays.
  Output Mode();
  bool IsOpen() const { return started_ && !opener_.joinable(); }
  // Chunks loaded so far (one per distinct clip).
  size_t CachedClips() const { return chunks_.size(); }

 private:
  struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const;
  };
  using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
  struct CachedClip {
    // Held while the chunk is (it may play straight from them, with no copy
    // of its own), so that no other clip's samples come to the same address.
    std::shared_ptr<const std::vector<int16_t>> pcm;
    ChunkPtr chunk;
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

  static bool TryOpen();
  void FinishOpening();
  void HandOver(const WaitingVoice& waiting);
  Mix_Chunk* ChunkFor(const ClipData& clip);
  int NextVoice(int slot);
  int PlaySilently(const ClipData& clip, bool loop, int slot);
  int ChannelOf(int voice) const;
  // The voice now on a free channel (`voice`, or a new id when negative); -1 when none is free.
  int StartOnChannel(Mix_Chunk* chunk, float volume, bool loop, int voice);

  Output output_ = Output::Silent;
  bool started_ = false;
  std::thread opener_;
  std::atomic<bool> openerDone_{false};
  bool mixerLoaded_ = false;  // the worker's results, read after it is joined
  bool openedDevice_ = false;
  std::string openError_;
  std::vector<WaitingVoice> waiting_;
  std::unordered_map<const void*, CachedClip> chunks_;  // by the samples they were made from
  std::array<int, kChannels> channelVoice_{};
  std::array<ChunkPtr, kChannels> tails_;  // the rest of a handed-over clip, started part way in
  int nextSerial_ = 1;
  TimedVoices silent_;
};

}  // namespace Engine
