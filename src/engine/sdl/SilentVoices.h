#pragma once
// Voices that make no sound but last as long as their clip, so game logic
// waiting for a sound to end sees the same timing with or without a device.
#include <functional>
#include <vector>

namespace Engine {

class SilentVoices {
 public:
  using Clock = std::function<double()>;  // seconds
  explicit SilentVoices(Clock clock = {});

  void Start(int voice, double lengthSeconds, bool loop);
  void Stop(int voice);
  bool IsPlaying(int voice) const;

 private:
  struct Voice {
    int id;
    double endsAt;
    bool loop;
  };
  void DropFinished(double now);

  Clock clock_;
  std::vector<Voice> voices_;
};

}  // namespace Engine
