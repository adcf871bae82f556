#pragma once
// Lays every note and grain of a sound onto one buffer, then applies the
// sound's echo, drive, fades and level. Loops wrap their tails onto their own
// start, so the last sample flows into the first exactly as playback repeats.
#include <vector>

#include "Description.h"

namespace audiogen {

struct RenderedSound {
  std::vector<double> samples;  // mono, peak at the sound's `peak`
  double cutTail = 0.0;         // loudest part past a one-shot's length, relative to its peak
};

RenderedSound RenderSound(const Sound& sound, const Description& description);

}  // namespace audiogen
