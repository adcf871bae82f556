#pragma once
// Voices timed by their clip's length: a voice is playing until its clip
// would have ended, or until stopped if it loops. Every device that cannot
// ask its output (no device, a suspended or missing one) times its voices
// here, on the engine clock by default, so game logic waiting for a sound to
// end sees the same timing on every backend.
#include <functional>
#include <vector>

namespace Engine {

class TimedVoices {
 public:
  using Clock = std::function<double()>;  // seconds
  // An empty clock is the engine's (EngineSeconds).
  explicit TimedVoices(Clock clock = {});

  void Start(int voice, double lengthSeconds, bool loop);
  void Stop(int voice);
  bool IsPlaying(int voice) const;
  // The clock's reading now.
  double Now() const { return clock_(); }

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
