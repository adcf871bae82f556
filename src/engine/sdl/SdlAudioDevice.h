#pragma once
// Sound through SDL_mixer. One Mix_Chunk per distinct clip, loaded once from
// an in-memory WAV. When no sound device opens it retries with SDL's dummy
// driver, and failing that plays silently with each clip's real length.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Backend.h"
#include "engine/sdl/SilentVoices.h"

struct Mix_Chunk;

namespace Engine {

class SdlAudioDevice final : public AudioDevice {
 public:
  enum class Output { Device, DummyDriver, Silent };
  static constexpr int kChannels = 32;

  // `clock` times silent voices (steady clock when empty).
  explicit SdlAudioDevice(SilentVoices::Clock clock = {});
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int Play(const ClipData& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;

  Output Mode() const { return output_; }
  // Chunks loaded so far (one per distinct clip).
  size_t CachedClips() const { return chunks_.size(); }

 private:
  struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const;
  };
  struct CachedClip {
    std::unique_ptr<Mix_Chunk, ChunkFree> chunk;
    size_t samples = 0;
    int sampleRate = 0;
    int channels = 0;
  };

  static bool TryOpen();
  Mix_Chunk* ChunkFor(const ClipData& clip);
  int NextVoice(int slot);
  int PlaySilently(const ClipData& clip, bool loop);
  int ChannelOf(int voice) const;

  Output output_ = Output::Silent;
  std::unordered_map<std::string, CachedClip> chunks_;
  std::array<int, kChannels> channelVoice_{};
  int nextSerial_ = 1;
  SilentVoices silent_;
};

}  // namespace Engine
