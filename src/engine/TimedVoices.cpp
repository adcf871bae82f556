/*
 * Stores an end time for each voice and compares it with the clock on query; nothing ticks, so
 * finished one-shots linger until the next Start sweeps them.
 */
#include "engine/TimedVoices.h"

#include <algorithm>

#include "engine/Clock.h"

namespace Engine {

TimedVoices::TimedVoices(Clock clock) : clock_(clock ? std::move(clock) : Clock(EngineSeconds)) {}

void TimedVoices::DropFinished(double now) {
  std::erase_if(voices_, [now](const Voice& v) { return !v.loop && v.endsAt <= now; });
}

void TimedVoices::Start(int voice, double lengthSeconds, bool loop) {
  double now = clock_();
  DropFinished(now);
  // Negative lengths count as zero: started at 5.0 with length -1, a one-shot ends at 5.0.
  voices_.push_back({voice, now + std::max(lengthSeconds, 0.0), loop});
}

void TimedVoices::Stop(int voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

bool TimedVoices::IsPlaying(int voice) const {
  double now = clock_();
  // Strict < complements the <= in DropFinished, so an expired voice reads as stopped before it is
  // swept.
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.id == voice && (v.loop || now < v.endsAt); });
}

}  // namespace Engine
