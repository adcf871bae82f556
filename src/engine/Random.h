#pragma once
// The one seedable random source. Integer ranges exclude their upper end;
// float ranges include both ends. Same seed, same sequence, on every platform.
#include <cstdint>

namespace Engine::Random {

void Seed(uint64_t seed);
// Uniform in [min, maxExclusive); returns min when the range is empty.
int Range(int min, int maxExclusive);
// Uniform in [min, max].
float Range(float min, float max);
uint64_t Draws();  // numbers drawn since the last Seed (for tests)

}  // namespace Engine::Random
