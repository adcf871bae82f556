/*
 * Serves random numbers from one generator shared by the whole process. Seed refills its state and
 * zeroes the draw count; both Range overloads pull 64-bit values through Next, which advances that
 * state, so the order of calls decides which caller gets which number.
 */
#include "engine/Random.h"

namespace Engine::Random {
namespace {
// splitmix64-seeded xoshiro256**: small, fast, and specified, unlike std distributions.
struct State {
  uint64_t s[4];
  uint64_t draws = 0;
};
// Fills the generator's state from one number with splitmix64.
void Fill(State& st, uint64_t seed) {
  uint64_t x = seed;
  for (auto& v : st.s) {
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    v = z ^ (z >> 31);
  }
  st.draws = 0;
}
State& Current() {
  // Built on first use from a fixed seed, so draws made before a Seed call repeat from run to run.
  static State state = [] {
    State st{};
    Fill(st, 0x9E3779B97F4A7C15ull);
    return st;
  }();
  return state;
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
uint64_t Next() {
  State& st = Current();
  ++st.draws;
  uint64_t* s = st.s;
  const uint64_t result = Rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}
}  // namespace

void Seed(uint64_t seed) { Fill(Current(), seed); }

int Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened before subtracting: the span from INT_MIN to INT_MAX, 4294967295, does not fit an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps the draw unbiased.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  // For a span of 6 the limit is UINT64_MAX - 3, a multiple of 6; a redraw counts in draws too.
  do {
    r = Next();
  } while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Range(float min, float max) {
  // The top 53 bits fit a double exactly, and dividing by 2^53 - 1 lets the largest draw reach 1.
  const double unit = static_cast<double>(Next() >> 11) / static_cast<double>((1ull << 53) - 1);  // [0, 1]
  return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

uint64_t Draws() { return Current().draws; }

}  // namespace Engine::Random
