#pragma once
// Sound through the page's Web Audio context: one AudioBuffer per distinct
// clip, a buffer source and a gain node per voice. Browsers keep the context
// suspended until the first touch, which resumes it. Whether a voice is
// playing is timed from the clip's length on the engine clock, so the game
// sees the same timing while the context is still suspended, missing or held
// with the page hidden.
#include <string>
#include <unordered_map>

#include "engine/Backend.h"
#include "engine/TimedVoices.h"

namespace Engine {

class WebAudioDevice final : public AudioDevice {
 public:
  explicit WebAudioDevice(TimedVoices::Clock clock = {});
  ~WebAudioDevice() override;
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  int Play(const ClipData& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;
  void Prepare(const ClipData& clip) override;

  // Holds every sound while the page is hidden, and lets them go on after.
  void Hold(bool held);

 private:
  int ClipId(const ClipData& clip);

  TimedVoices voices_;
  std::unordered_map<std::string, int> clips_;
  int nextVoice_ = 1;
};

}  // namespace Engine
