#pragma once
// SplitMix64: tiny, and the same numbers on every compiler (unlike the
// standard distributions), so the committed noise never changes.
#include <cstdint>

namespace audiogen {

class Random {
 public:
  explicit Random(uint64_t seed) : state(seed) {}

  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // In [-1, 1).
  double Signed() { return Unit() * 2.0 - 1.0; }

 private:
  uint64_t state;
};

inline uint64_t MixSeed(uint64_t seed, uint64_t value) { return Random(seed ^ (value * 0xD1B54A32D192ED03ull)).Next(); }

}  // namespace audiogen
