// The seedable random source: repeatable sequences and range ends.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "engine/Random.h"

namespace {
namespace Random = Engine::Random;

// Seeds the shared generator, then alternates the two overloads: integers at even i, floats at odd
// i. Keeping both in one vector lets a single comparison cover values and order.
std::vector<double> Draw(uint64_t seed, int count) {
  Random::Seed(seed);
  std::vector<double> out;
  for (int i = 0; i < count; ++i)
    out.push_back(i % 2 ? Random::Range(0.0f, 1.0f) : static_cast<double>(Random::Range(0, 1000)));
  return out;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  const auto first = Draw(42, 200);
  // Each Range call counts as one draw, whichever overload it is. This is read before the next
  // Draw call moves the generator on.
  EXPECT_EQ(Random::Draws(), 200u);
  EXPECT_EQ(Draw(42, 200), first);
  EXPECT_NE(Draw(43, 200), first);
  // Zero is a seed like the others, with its own sequence.
  EXPECT_NE(Draw(0, 200), first);
}

// A seed must give the same boards on every platform and with every standard
// library, so the generator's output is pinned.
TEST(RandomTest, SequenceForASeedIsPinned) {
  // All eight draws come from one stream, so the float values also depend on the six integer draws
  // before them. Adding, removing or reordering a call changes what follows.
  Random::Seed(12345);
  std::vector<int> ints;
  for (int i = 0; i < 6; ++i) ints.push_back(Random::Range(0, 100));
  EXPECT_EQ(ints, (std::vector<int>{83, 98, 56, 95, 44, 96}));
  EXPECT_FLOAT_EQ(Random::Range(0.0f, 1.0f), 0.159777299f);
  EXPECT_FLOAT_EQ(Random::Range(-5.0f, 5.0f), -2.04195523f);
}

// Half open: {-5, -2} allows -5, -4 and -3.
struct IntRange {
  int min, maxExclusive;
};

class RandomIntTest : public ::testing::TestWithParam<IntRange> {};

TEST_P(RandomIntTest, NeverReturnsTheUpperEndAndReachesEveryOtherValue) {
  const auto [min, maxExclusive] = GetParam();
  // The fixed seed makes the evenness check below repeatable from run to run.
  Random::Seed(7);
  std::map<int, int> seen;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    const int v = Random::Range(min, maxExclusive);
    ASSERT_GE(v, min);
    ASSERT_LT(v, maxExclusive);
    ++seen[v];
  }
  const int span = maxExclusive - min;
  // The loop has shown that each value is in range, so having as many distinct values as the span
  // means that none is missing.
  EXPECT_EQ(static_cast<int>(seen.size()), span);
  // For {-10, 10} the span is 20, so each value is expected 1000 times, give or take 150.
  for (auto [value, count] : seen)
    EXPECT_NEAR(count, kDraws / span, kDraws / span * 0.15) << "value " << value << " is drawn unevenly";
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomIntTest,
                         ::testing::Values(IntRange{0, 2}, IntRange{0, 3}, IntRange{-5, -2}, IntRange{7, 8},
                                           IntRange{-10, 10}));

// The width of this range does not fit in an int, so computing it as max minus min in signed
// arithmetic would overflow. Only the upper end is checked, since no int lies below INT_MIN.
TEST(RandomTest, WideIntegerRangesStayInside) {
  Random::Seed(3);
  for (int i = 0; i < 10000; ++i) {
    const int v = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

TEST(RandomTest, EmptyIntegerRangeReturnsItsLowerEnd) {
  EXPECT_EQ(Random::Range(5, 5), 5);
  // A reversed range counts as empty too.
  EXPECT_EQ(Random::Range(5, 2), 5);
}

// Unlike the integer ranges, both ends may be returned.
struct FloatRange {
  float min, max;
};

class RandomFloatTest : public ::testing::TestWithParam<FloatRange> {};

TEST_P(RandomFloatTest, StaysWithinTheClosedRange) {
  const auto [min, max] = GetParam();
  Random::Seed(11);
  double sum = 0.0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = Random::Range(min, max);
    ASSERT_GE(v, min);
    ASSERT_LE(v, max);
    sum += v;
  }
  // The average must lie within 2% of the range's width from its middle. The added 1e-9 keeps the
  // tolerance above zero for {3, 3}, whose width is zero.
  EXPECT_NEAR(sum / kDraws, (double(min) + max) / 2.0, (double(max) - min) * 0.02 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomFloatTest,
                         ::testing::Values(FloatRange{0.0f, 1.0f}, FloatRange{-2.5f, 2.5f}, FloatRange{0.1f, 0.2f},
                                           FloatRange{3.0f, 3.0f}, FloatRange{-1e6f, 1e6f}));

}  // namespace
