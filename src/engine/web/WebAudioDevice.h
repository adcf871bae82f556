#pragma once
// Sound through the page's Web Audio context: one AudioBuffer per distinct
// clip (the page's own decode of a sound file, or one made from a clip's samples), a buffer source and a gain node per
// voice. Browsers keep the context suspended until the first touch, which resumes it. Whether a voice is playing is
// timed here from the clip's length on the given clock (the engine's), so the game sees the same timing while the
// context is still suspended, missing or held with the page hidden.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Backend.h"

namespace Engine {

class WebAudioDevice final : public AudioDevice {
 public:
  using Clock = std::function<double()>;  // seconds
  explicit WebAudioDevice(Clock clock);
  ~WebAudioDevice() override;
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  int Play(const ClipData& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;
  void Prepare(const ClipData& clip) override;
  bool HeldClip(const std::string& relativePath, ClipData& out) override;

  // Holds every sound while the page is hidden, and lets them go on after.
  void Hold(bool held);

 private:
  struct Voice {
    int id;
    double endsAt;  // seconds; infinite for a loop
  };
  int ClipId(const ClipData& clip);
  void DropFinished() const;

  Clock clock_;
  std::unordered_map<std::string, int> clips_;
  mutable std::vector<Voice> voices_;
  int nextVoice_ = 1;
};

}  // namespace Engine
