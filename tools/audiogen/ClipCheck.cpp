/*
 * Checks a finished 16-bit clip in two steps: MeasureClip boils the samples down to a set of
 * figures, and JudgeClip holds them against fixed limits, with separate rules for loops and
 * one-shots.
 */
#include "ClipCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace audiogen {
namespace {

constexpr double kFullScale = 32768.0;
constexpr double kEdgeStartLimit = 0.01;  // a one-shot may begin on a soft transient
constexpr double kEdgeEndLimit = 0.002;   // but must end at rest
constexpr double kCutTailWarning = 0.03;  // about -30 dB under the peak

std::string Format(const char* label, double value) {
  std::ostringstream text;
  text.precision(4);
  text << label << value;
  return text.str();
}

}  // namespace

// Zero has no logarithm, so it gets a floor of -200 dB; a level of 0.03 gives about -30.5 dB.
double ToDecibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -200.0; }

ClipStats MeasureClip(const std::vector<int16_t>& pcm, int sampleRate, double cutTail) {
  ClipStats stats;
  stats.cutTail = cutTail;
  // An empty clip returns zeros beside cutTail, before front() and back() would read samples that
  // are not there.
  if (pcm.empty()) return stats;
  stats.seconds = static_cast<double>(pcm.size()) / sampleRate;
  double sumSquares = 0.0;
  std::vector<double> steps;
  steps.reserve(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double value = pcm[i] / kFullScale;
    stats.peak = std::max(stats.peak, std::abs(value));
    sumSquares += value * value;
    if (i > 0) steps.push_back(std::abs(value - pcm[i - 1] / kFullScale));
  }
  stats.rms = std::sqrt(sumSquares / pcm.size());
  stats.firstSample = pcm.front() / kFullScale;
  stats.lastSample = pcm.back() / kFullScale;
  stats.seamStep = std::abs(stats.lastSample - stats.firstSample);
  if (!steps.empty()) {
    // With 10000 steps the rank is 9990, so the nine largest are passed over and a few stray jumps
    // do not raise the figure.
    const size_t rank = std::min(steps.size() - 1, steps.size() * 999 / 1000);
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(rank), steps.end());
    stats.typicalStep = steps[rank];
  }
  return stats;
}

Verdict JudgeClip(const Sound& sound, const ClipStats& stats) {
  Verdict verdict;
  const std::string who = "sound '" + sound.name + "': ";
  // 32767 is the highest positive sample; -32768 measures as exactly 1 and is caught too.
  if (stats.peak >= 32767.0 / kFullScale) verdict.errors.push_back(who + "clips at full scale");
  if (sound.loop) {
    // The seam may jump as far as the wave usually does within the clip. A silent loop passes, as
    // 0 is not above 0.
    if (stats.seamStep > stats.typicalStep) {
      verdict.errors.push_back(who + Format("loop seam jumps by ", stats.seamStep) +
                               Format(", more than its usual largest step ", stats.typicalStep));
    }
    // A loop runs on past its last sample, so the edge and tail limits below apply to one-shots.
    return verdict;
  }
  if (std::abs(stats.firstSample) > kEdgeStartLimit) {
    verdict.errors.push_back(who + Format("starts with a click, first sample ", stats.firstSample));
  }
  if (std::abs(stats.lastSample) > kEdgeEndLimit) {
    verdict.errors.push_back(who + Format("ends with a click, last sample ", stats.lastSample));
  }
  if (stats.cutTail > kCutTailWarning) {
    verdict.warnings.push_back(who + Format("its length cuts off a tail at ", ToDecibels(stats.cutTail)) +
                               " dB under the peak; a longer length would let it ring out");
  }
  return verdict;
}

}  // namespace audiogen
