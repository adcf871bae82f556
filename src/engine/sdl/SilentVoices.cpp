/*
 * Keeps a list of voices with the clock time at which each one ends. Start clears out ended
 * one-shots before it adds a voice, while IsPlaying compares with the clock and leaves the list as
 * it is.
 */
#include "engine/sdl/SilentVoices.h"

#include <algorithm>
#include <chrono>

namespace Engine {

SilentVoices::SilentVoices(Clock clock) : clock_(std::move(clock)) {
  if (!clock_)
    clock_ = [] {
      using namespace std::chrono;
      return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

void SilentVoices::DropFinished(double now) {
  std::erase_if(voices_, [now](const Voice& v) { return !v.loop && v.endsAt <= now; });
}

void SilentVoices::Start(int voice, double lengthSeconds, bool loop) {
  double now = clock_();
  DropFinished(now);
  // A negative length counts as zero, so such a one-shot has already ended when first asked about.
  voices_.push_back({voice, now + std::max(lengthSeconds, 0.0), loop});
}

void SilentVoices::Stop(int voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

bool SilentVoices::IsPlaying(int voice) const {
  double now = clock_();
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.id == voice && (v.loop || now < v.endsAt); });
}

}  // namespace Engine
