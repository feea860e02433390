// Statistical sanity of the variates and demonstrations, from fixed seeds. Each tolerance is a
// few standard errors of the quantity measured, so a correct implementation passes for any seed
// with overwhelming probability, while a wrong formula (a missing shift, a wrong divisor) fails.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/central_limit.h"
#include "sim/coin_flip.h"
#include "sim/confidence_interval.h"
#include "sim/variates.h"
#include "tests/support/driver.h"

namespace lv::sim {
namespace {

using Seeded = test::SeededMachine;

// NormalVariate(10, 2): the mean of 10,000 has standard error 2 / 100 = 0.02; the sample
// variance has standard error about sqrt(2 / n) * 4 = 0.057 (the 12-uniform sum has almost
// normal tails). Tolerances: 5 standard errors.
TEST(Statistics, NormalVariateMeanAndVariance) {
  Seeded s(1);
  constexpr int kCount = 10000;
  double sum = 0;
  double sum_of_squares = 0;
  for (int i = 0; i < kCount; ++i) {
    const double x = NormalVariate(s.machine, 10.0f, 2.0f);
    sum += x;
    sum_of_squares += x * x;
  }
  const double mean = sum / kCount;
  const double variance = (sum_of_squares - sum * sum / kCount) / (kCount - 1);
  EXPECT_NEAR(mean, 10.0, 0.1);
  EXPECT_NEAR(variance, 4.0, 0.29);
}

// StandardNormalSum(50): mean 0, variance 1, same reasoning (standard errors 0.01 and 0.014).
TEST(Statistics, StandardNormalSumMeanAndVariance) {
  Seeded s(2);
  constexpr int kCount = 10000;
  double sum = 0;
  double sum_of_squares = 0;
  for (int i = 0; i < kCount; ++i) {
    const double z = StandardNormalSum(s.machine, 50);
    sum += z;
    sum_of_squares += z * z;
  }
  EXPECT_NEAR(sum / kCount, 0.0, 0.05);
  EXPECT_NEAR((sum_of_squares - sum * sum / kCount) / (kCount - 1), 1.0, 0.07);
}

// The share of heads in 10,000 flips: standard error 0.005; tolerance 4 standard errors.
TEST(Statistics, ShareOfHeads) {
  Seeded s(3);
  int heads = 0;
  for (int i = 0; i < 10000; ++i) heads += static_cast<int>(FlipCoin(s.machine));
  EXPECT_NEAR(heads / 10000.0, 0.5, 0.02);
}

// The intervals are the activity's own: samples of 30 with replacement from 200 standard normal
// values, mean +- 2.05 standard errors (2.05 is about the 97.5% point of t with 29 degrees of
// freedom, 2.045).
//
// Around the population's own mean they are t intervals, so 95.05% of them cover it: over 10,000
// intervals the share has standard error 0.0022 (simulation shows that the shape of a particular
// 200-value population adds next to nothing), and 0.009 is 4 standard errors.
TEST(Statistics, IntervalsCoverThePopulationMean) {
  Seeded s(4);
  std::vector<float> population(kCiPopulationSize);
  for (float& v : population) v = StandardNormal12(s.machine);
  double population_mean = 0;
  for (float v : population) population_mean += v;
  population_mean /= kCiPopulationSize;

  int covered = 0;
  for (int i = 0; i < 10000; ++i) {
    const ConfidenceInterval interval = SampleInterval(s.machine, population);
    if (interval.lower <= population_mean && interval.upper >= population_mean) ++covered;
  }
  EXPECT_NEAR(covered / 10000.0, 0.9505, 0.009);
}

// Around the true mean 0, as the activity counts, a population's own mean is itself off by about
// 1 / sqrt(200) = 0.07, which is 0.39 standard errors of a sample of 30, so the intervals cover 0
// a little less often: averaged over populations the share is 0.934 (by simulation), and one
// population's share of 100 intervals has a spread of 0.034. Here 100 populations of 100
// intervals each (100 runs of the activity) give a standard error of 0.0034; the band is 5 of
// them either side.
TEST(Statistics, IntervalsCoverTheTrueMeanAbout95Percent) {
  Seeded s(5);
  int covered = 0;
  std::vector<float> population(kCiPopulationSize);
  for (int run = 0; run < 100; ++run) {
    for (float& v : population) v = StandardNormal12(s.machine);
    for (int j = 0; j < 100; ++j)
      if (SampleInterval(s.machine, population).Covers(0.0f)) ++covered;
  }
  const double share = covered / 10000.0;
  EXPECT_NEAR(share, 0.934, 0.017);
}

}  // namespace
}  // namespace lv::sim
