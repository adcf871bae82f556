#pragma once
// Measures a finished clip and judges it: clipping, clicks at the edges of a
// one-shot, a jump at a loop's seam, a tail cut off too loud.
#include <cstdint>
#include <string>
#include <vector>

#include "Description.h"

namespace audiogen {

struct ClipStats {
  double seconds = 0.0;
  double peak = 0.0;  // full scale = 1
  double rms = 0.0;
  double firstSample = 0.0;
  double lastSample = 0.0;
  double seamStep = 0.0;     // |last - first|: what a loop jumps by when it wraps
  double typicalStep = 0.0;  // 99.9th percentile of the steps between neighbours
  double cutTail = 0.0;
};

ClipStats MeasureClip(const std::vector<int16_t>& pcm, int sampleRate, double cutTail);

struct Verdict {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

Verdict JudgeClip(const Sound& sound, const ClipStats& stats);

double ToDecibels(double level);

}  // namespace audiogen
