/*
 * Checks the random variate functions and the decimal rounding against seeded machines. Range
 * tests draw many values and then compare the machine's draw count, so a function that takes more
 * or fewer uniforms than expected fails even if its values look right. Exact tests run two
 * machines from one seed: the function draws from one, the test repeats the arithmetic on the
 * other, and both must use equally many uniforms to stay in step. The rounding tests need no
 * machine and work from tables.
 */
#include "sim/variates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/support/driver.h"

namespace lv::sim {
namespace {

constexpr std::uint64_t kSeed = 20261224;

struct Seeded : test::SeededMachine {
  Seeded() : SeededMachine(kSeed) {}
};

TEST(Variates, Uniform01StaysInUnitIntervalAndDrawsOne) {
  Seeded s;
  for (int i = 0; i < 10000; ++i) {
    const float u = Uniform01(s.machine);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  EXPECT_EQ(s.Draws(), 10000u);
}

TEST(Variates, StandardNormal12StaysInRangeAndDrawsTwelve) {
  Seeded s;
  // Twelve uniforms, each in [0, 1), sum to between 0 and 12; taking away 6 centres the range on
  // 0.
  for (int i = 0; i < 1000; ++i) {
    const float z = StandardNormal12(s.machine);
    ASSERT_GE(z, -6.0f);
    ASSERT_LT(z, 6.0f);
  }
  EXPECT_EQ(s.Draws(), 12000u);
}

// The sums are single precision, rounded after every addition in draw order: replay the same
// uniforms by hand and expect the identical bits.
TEST(Variates, SumsFollowDrawOrderInSinglePrecision) {
  Seeded a;
  Seeded b;
  for (int i = 0; i < 100; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < 12; ++j) sum = b.machine.Uniform() + sum;
    ASSERT_EQ(StandardNormal12(a.machine), sum - 6.0f) << "call " << i;
  }
  for (int i = 0; i < 100; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < 50; ++j) sum = b.machine.Uniform() + sum;
    // A uniform has mean 1/2 and variance 1/12, so a sum of 50 has mean 25 and variance 50/12.
    const float expected = (sum - 25.0f) / std::sqrt(50.0f / 12.0f);
    ASSERT_EQ(StandardNormalSum(a.machine, 50), expected) << "call " << i;
  }
  EXPECT_EQ(a.Draws(), 100u * 12 + 100u * 50);
}

TEST(Variates, StandardNormalSumDrawsKAndStaysInItsRange) {
  Seeded s;
  const float bound = 25.0f / std::sqrt(50.0f / 12.0f);  // about 12.25
  for (int i = 0; i < 200; ++i) {
    const float z = StandardNormalSum(s.machine, 50);
    ASSERT_GE(z, -bound);
    ASSERT_LE(z, bound);
  }
  EXPECT_EQ(s.Draws(), 200u * 50);
  // The count is cumulative, so the second call is measured by difference; 7 shows that the number
  // of draws follows the argument.
  const auto before = s.Draws();
  StandardNormalSum(s.machine, 7);
  EXPECT_EQ(s.Draws() - before, 7u);
}

TEST(Variates, NormalVariateShiftsAndScalesStandardNormal12) {
  Seeded a;
  Seeded b;
  // A deviation of 0 gives the mean itself but still uses its 12 uniforms, and a negative one
  // mirrors the value: for {1, -2}, z = 0.5 gives 0.
  const struct { float mean, sd; } cases[] = {{0, 1}, {10, 2.2f}, {-3, 0.5f}, {5, 0}, {1, -2}};
  for (const auto& c : cases) {
    const float z = StandardNormal12(b.machine);
    EXPECT_EQ(NormalVariate(a.machine, c.mean, c.sd), c.mean + c.sd * z)
        << "mean " << c.mean << " sd " << c.sd;
  }
  EXPECT_EQ(a.Draws(), 5u * 12);
}

TEST(Variates, UniformVariateRanges) {
  Seeded s;
  for (int i = 0; i < 2000; ++i) {
    const float up = UniformVariate(s.machine, -2.0f, 3.0f);
    ASSERT_GE(up, -2.0f);
    ASSERT_LT(up, 3.0f);
    // With the bounds reversed the value starts at 3 and moves down, so 3 can occur and -2 cannot.
    const float down = UniformVariate(s.machine, 3.0f, -2.0f);
    ASSERT_GT(down, -2.0f);
    ASSERT_LE(down, 3.0f);
    // Equal bounds still use a uniform, hence three draws a pass and 6000 in all.
    ASSERT_EQ(UniformVariate(s.machine, 5.0f, 5.0f), 5.0f);
  }
  EXPECT_EQ(s.Draws(), 6000u);
}

TEST(Variates, ParametersWhoseValuesStayFinite) {
  const float kMax = std::numeric_limits<float>::max();
  const float kInf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(NormalVariateStaysFinite(10, 2.2f));
  // Six deviations of 5e37 make 3e38, still below the largest float, about 3.4e38.
  EXPECT_TRUE(NormalVariateStaysFinite(0, 5e37f));
  EXPECT_TRUE(NormalVariateStaysFinite(-3e38f, 0));
  EXPECT_FALSE(NormalVariateStaysFinite(kInf, 1));
  EXPECT_FALSE(NormalVariateStaysFinite(1, 1e38f));  // six deviations reach 6e38
  EXPECT_FALSE(NormalVariateStaysFinite(kMax, kMax));
  EXPECT_TRUE(UniformVariateStaysFinite(0, 1));
  EXPECT_TRUE(UniformVariateStaysFinite(-1e38f, 1e38f));
  EXPECT_TRUE(UniformVariateStaysFinite(3e38f, 3e38f));
  EXPECT_FALSE(UniformVariateStaysFinite(-3e38f, 3e38f));  // the difference overflows
  EXPECT_FALSE(UniformVariateStaysFinite(0, kInf));
  EXPECT_FALSE(UniformVariateStaysFinite(-kInf, -kInf));
  // Within the bounds, no draw overflows.
  Seeded s;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(std::isfinite(NormalVariate(s.machine, 0, 5e37f)));
    ASSERT_TRUE(std::isfinite(UniformVariate(s.machine, -1.7e38f, 1.7e38f)));
  }
}

TEST(Variates, ExponentialVariateIsNonNegativeAndDrawsOne) {
  Seeded s;
  double total = 0;
  for (int i = 0; i < 10000; ++i) {
    const float e = ExponentialVariate(s.machine);
    ASSERT_GE(e, 0.0f);
    ASSERT_TRUE(std::isfinite(e));
    total += e;
  }
  EXPECT_EQ(s.Draws(), 10000u);
  // Mean 1, standard deviation 1: the mean of 10,000 lies within 0.04 (4 standard errors).
  EXPECT_NEAR(total / 10000, 1.0, 0.04);
}

// The generator can give exactly 0 (24 random bits): that draw counts as 2^-24.
TEST(Variates, ExponentialVariateOfAZeroDrawStaysFinite) {
  Seeded s;
  // Replaces the seeded generator with one that draws 0, whose logarithm would be infinite.
  s.machine.random() = Random::Drawing(0);
  const float e = ExponentialVariate(s.machine);
  EXPECT_TRUE(std::isfinite(e));
  EXPECT_FLOAT_EQ(e, 24.0f * std::log(2.0f));
}

TEST(Variates, RoundToDecimalsTable) {
  // Ties go to the even neighbour: 6.5 gives 6, 7.5 gives 8, and 0.125 to 2 places scales to 12.5
  // and gives 0.12. A fractional count of places is cut, so 2.9 acts as 2. Negative places round
  // left of the point: -1250 at -2 scales to -12.5 and gives -1200.
  const struct {
    float x, d, expected;
  } cases[] = {
      {3.14159f, 2, 3.14f},
      {-0.006f, 2, -0.01f},
      {0.0f, 2, 0.0f},
      {7.5f, 0, 8.0f},
      {6.5f, 0, 6.0f},
      {3.14159f, 2.9f, 3.14f},
      {-2.5f, 0, -2.0f},
      {-3.5f, 0, -4.0f},
      {1234.5678f, 1, 1234.6f},
      {0.125f, 2, 0.12f},
      {99.999f, 2, 100.0f},
      {12.0f, 2, 12.0f},
      {2147483520.0f, 0, 2147483520.0f},
      {1234.0f, -1, 1230.0f},
      {-1250.0f, -2, -1200.0f},
      {123.0f, -50, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToDecimals(c.x, c.d), c.expected) << "x " << c.x << " d " << c.d;
  }
}

// EXPECT_EQ treats -0 and 0 as equal, so the sign of a zero result needs its own test.
TEST(Variates, RoundToDecimalsZeroIsPositive) {
  EXPECT_FALSE(std::signbit(RoundToDecimals(-0.004f, 2)));
  EXPECT_FALSE(std::signbit(RoundToDecimals(-0.0f, 2)));
}

// Magnitudes whose scaled value leaves the 32-bit range come back unchanged.
TEST(Variates, RoundToDecimalsBeyondThe32BitRangeKeepsTheValue) {
  const struct {
    float x, d;
  } cases[] = {{3e9f, 0}, {-5e7f, 2}, {21474836.48f, 2}, {1e30f, 0}, {1.5f, 40}, {0.0f, 60}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToDecimals(c.x, c.d), c.x) << "x " << c.x << " d " << c.d;
  }
  EXPECT_TRUE(std::isnan(RoundToDecimals(std::numeric_limits<float>::quiet_NaN(), 2)));
}

}  // namespace
}  // namespace lv::sim
