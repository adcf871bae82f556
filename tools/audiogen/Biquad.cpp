/*
 * Filters a signal one sample at a time. Configure turns type, cutoff and q into five normalised
 * coefficients, and Process applies them to the input and the last two inputs and outputs.
 * Configure leaves that history alone, so a change of cutoff carries on from the running signal.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audiogen {

void Biquad::Configure(FilterType type, double cutoffHz, double q, double sampleRate) {
  // Keeps the cutoff below half the sample rate: at 44100 Hz, 30000 becomes 19845.
  const double cutoff = std::clamp(cutoffHz, 10.0, sampleRate * 0.45);
  const double omega = 2.0 * std::numbers::pi * cutoff / sampleRate;
  const double cosine = std::cos(omega);
  const double alpha = std::sin(omega) / (2.0 * q);
  double n0 = 0.0, n1 = 0.0, n2 = 0.0;
  switch (type) {
    case FilterType::Lowpass:
      n0 = (1.0 - cosine) / 2.0;
      n1 = 1.0 - cosine;
      n2 = n0;
      break;
    case FilterType::Highpass:
      n0 = (1.0 + cosine) / 2.0;
      n1 = -(1.0 + cosine);
      n2 = n0;
      break;
    case FilterType::Bandpass:  // peak gain 1 at the centre
      n0 = alpha;
      n1 = 0.0;
      n2 = -alpha;
      break;
  }
  const double d0 = 1.0 + alpha;
  b0 = n0 / d0;
  b1 = n1 / d0;
  b2 = n2 / d0;
  a1 = -2.0 * cosine / d0;
  a2 = (1.0 - alpha) / d0;
}

double Biquad::Process(double input) {
  const double output = b0 * input + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  // The older slot is filled first; the other order would lose x1.
  x2 = x1;
  x1 = input;
  y2 = y1;
  y1 = output;
  return output;
}

}  // namespace audiogen
