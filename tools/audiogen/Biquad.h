#pragma once
// Second-order filter with the usual audio-cookbook coefficients.
#include "Description.h"

namespace audiogen {

class Biquad {
 public:
  void Configure(FilterType type, double cutoffHz, double q, double sampleRate);
  double Process(double input);

 private:
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

}  // namespace audiogen
