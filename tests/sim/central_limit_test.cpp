/*
 * Drives the central limit activity with scripted keys and checks the screen, the counts and the
 * number of random draws. A full run passes the explanation, the distribution list, the series of
 * plots and the question, so a script must supply its keys in that order. Tests that call
 * GenerateDistribution directly set the choice first and need keys for the question alone. Draw
 * totals show which path ran: one population per series, then 100 samples for each size plotted.
 * The last two tests check binning and scaling without a rig.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "tests/sim/sim_fixture.h"

namespace lv::sim::test {
namespace {

// Uniforms of one series of five sample sizes: 100 samples of 1, 2, 5, 10 and 30 members.
constexpr std::uint64_t kSeriesDraws = 100 * (1 + 2 + 5 + 10 + 30);
// 25000 draws for 500 values, 50 uniforms to a value; the uniform population below takes one draw
// per value.
constexpr std::uint64_t kNormalPopulationDraws = 500 * 50;
constexpr std::uint64_t kUniformPopulationDraws = 500;

// Both ends are inclusive, so last must stay below kCountBins. Whole-number counts this small add
// exactly in float, which allows the tests to compare totals with EXPECT_EQ.
float Total(const std::array<float, kCountBins>& counts, int first, int last) {
  float total = 0;
  for (int b = first; b <= last; ++b) total += counts[b];
  return total;
}

// The left half of the screen: every pixel left of the right half's erased columns.
std::vector<std::uint8_t> LeftHalf(const Snapshot& snap, int width) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < snap.pixels.height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(snap.pixels.At(x, y));
  return pixels;
}

TEST(CentralLimit, EscOnTheExplanationEnds) {
  SimRig s("{snap page}{Esc}");
  ASSERT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration));
  const Snapshot& page = s.Snap("page");
  EXPECT_EQ(page.TextAt(1, 26, 27), "CENTRAL LIMIT DEMONSTRATION");
  // Line 2 of the page on row WinTop + 2, from the text column 2.
  EXPECT_EQ(page.TextAt(5, 2, 35), "DEMONSTRATION:Central Limit Theorem");
  EXPECT_EQ(page.TextAt(8, 2, 65),
            "arbitrary distribtion will be approximately normally distributed.");
  // No draws means that no population is built before a distribution has been chosen.
  EXPECT_EQ(s.Draws(), 0u);
  EXPECT_EQ(s.rig.machine.ScreenModeInForce(), 0);
}

TEST(CentralLimit, EscOnTheDistributionListErasesItAndEnds) {
  SimRig s("{Enter}{snap list}{Esc}");
  ASSERT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration));
  const Snapshot& list = s.Snap("list");
  // The explanation is gone; the list stands from row 7.
  EXPECT_EQ(list.TextAt(5, 2, 35), std::string(35, ' '));
  EXPECT_NE(list.Text(8).find("Normal Distribution"), std::string::npos);
  const Snapshot end = s.rig.Snap();
  // Row 1 is left out because the heading stays there when the list is erased.
  for (int row = 2; row <= 25; ++row)
    EXPECT_EQ(end.Text(row), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(end.TextAt(1, 26, 27), "CENTRAL LIMIT DEMONSTRATION");
  EXPECT_EQ(s.Draws(), 0u);
}

TEST(CentralLimit, FullSeriesOfTheNormalDistribution) {
  SimRig s("{Enter}{Enter}{snaptune first}{snap prompt}q{Enter}");
  ASSERT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration));
  EXPECT_EQ(s.clt.DistributionName(), "Normal Distribution");
  // 25000 for the population plus 100 * 48 = 4800 for the samples, 29800 in total.
  EXPECT_EQ(s.Draws(), kNormalPopulationDraws + kSeriesDraws);
  EXPECT_EQ(s.Tunes(), std::vector<std::string>(5, "mfp1p1"));

  const Snapshot& prompt = s.Snap("prompt");
  ASSERT_EQ(prompt.mode, 2);
  EXPECT_EQ(prompt.TextAt(1, 7, 28), "Based on Normal Distribution");
  const std::string last_caption = " 100 samples of size  30";
  EXPECT_EQ(prompt.TextAt(1, 48, 24), last_caption);
  // The title gave way to the question.
  EXPECT_EQ(prompt.Text(25), kQuestion + std::string(31, ' '));

  // The left plot stays while the right one is redrawn.
  const Snapshot& first = s.Snap("first");
  EXPECT_EQ(first.TextAt(1, 48, 23), " 100 samples of size  1");
  EXPECT_EQ(first.TextAt(25, 19, 42), "Demonstration of the Central Limit Theorem");
  // Row 25 holds different text in the two snapshots, yet the pixels must match: the comparison
  // covers the plotted graphics, not the characters.
  EXPECT_EQ(LeftHalf(first, 312), LeftHalf(prompt, 312));

  // The counts behind the plots.
  EXPECT_LE(Total(s.clt.PopulationCounts(), 0, 50), 500.0f);
  EXPECT_EQ(Total(s.clt.MeanCounts(), 0, 50), 100.0f);  // sample size 30: all in range
  EXPECT_GE(s.clt.MeansDivisor(), 10.0f);
  EXPECT_EQ(s.clt.MeansDivisor(), std::max(10.0f, s.clt.RunningMax()));
}

TEST(CentralLimit, EscTypedDuringTheSeriesEndsItAfterThatPlot) {
  SimRig s("{Enter}{Enter}{now}{Esc}{snap prompt}q{Enter}");
  ASSERT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration));
  // One closing tune instead of five: the plot in progress is finished, and the four larger sample
  // sizes are skipped.
  EXPECT_EQ(s.Tunes(), (std::vector<std::string>{"o1a16", "mfp1p1"}));
  EXPECT_EQ(s.Draws(), kNormalPopulationDraws + 100);
  const Snapshot& prompt = s.Snap("prompt");
  EXPECT_EQ(prompt.TextAt(1, 48, 23), " 100 samples of size  1");
  EXPECT_EQ(prompt.TextAt(25, 1, 49), kQuestion);
}

TEST(CentralLimit, OtherKeysTypedDuringTheSeriesAreDropped) {
  SimRig s("{Enter}{Enter}{now}xq{Enter}");
  ASSERT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration));
  EXPECT_EQ(s.Tunes(), std::vector<std::string>(5, "mfp1p1"));
  EXPECT_EQ(s.rig.front.KeysLeft(), 0u);
}

// A letter chooses at once and in either case. Left and Right also leave the list without Enter,
// and give the normal distribution even after Down has moved to another entry.
TEST(CentralLimit, TheListChoosesTheDistribution) {
  const struct {
    std::string keys;
    std::string name;
  } cases[] = {
      {"{Enter}", "Normal Distribution"},
      {"{Down}{Enter}", "Uniform Distribution"},
      {"u", "Uniform Distribution"},
      {"E", "Exponential Distribution"},
      {"{Down}{Down}{Enter}", "Exponential Distribution"},
      {"{Down}{Right}", "Normal Distribution"},
      {"{Down}{Left}", "Normal Distribution"},
  };
  for (const auto& c : cases) {
    // The early Esc stops the series after its first plot, which keeps the cases short and still
    // draws the caption.
    SimRig s("{Enter}" + c.keys + "{now}{Esc}{snap prompt}q{Enter}");
    EXPECT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration)) << "keys " << c.keys;
    EXPECT_EQ(s.clt.DistributionName(), c.name) << "keys " << c.keys;
    // Searched for rather than read at a fixed column, because the caption is centred: the 28
    // characters for Normal start at column 7, the 33 for Exponential at column 4.
    EXPECT_EQ(s.Snap("prompt").TextAt(1, 1, 40).find("Based on " + c.name) != std::string::npos,
              true)
        << "keys " << c.keys;
  }
}

TEST(CentralLimit, UniformPopulationFillsTheTwentySixBins) {
  SimRig s("q{Enter}");
  s.clt.SetDistributionChoice(2);
  // Starts as true so that the false expected below must come from the call.
  bool explain = true;
  ASSERT_TRUE(s.rig.Run([&] { explain = s.clt.GenerateDistribution(); }));
  EXPECT_FALSE(explain);
  ASSERT_EQ(s.clt.CltPopulation().size(), 500u);
  for (float x : s.clt.CltPopulation()) {
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 26.0f);
  }
  // Values from 0 up to but not including 26 land in bins 1 to 26. The same total over bins 0 to
  // 50 then shows that nothing was counted elsewhere.
  EXPECT_EQ(Total(s.clt.PopulationCounts(), 1, 26), 500.0f);
  EXPECT_EQ(Total(s.clt.PopulationCounts(), 0, 50), 500.0f);
  EXPECT_EQ(Total(s.clt.MeanCounts(), 1, 26), 100.0f);
  EXPECT_EQ(s.Draws(), kUniformPopulationDraws + kSeriesDraws);
}

TEST(CentralLimit, ExponentialPopulationStaysWithinTheScale) {
  SimRig s("q{Enter}");
  s.clt.SetDistributionChoice(3);
  ASSERT_TRUE(s.rig.Run([&] { s.clt.GenerateDistribution(); }));
  ASSERT_EQ(s.clt.CltPopulation().size(), 500u);
  for (float x : s.clt.CltPopulation()) {
    ASSERT_GE(x, 0.0f);
    ASSERT_LE(x, 26.0f);
  }
  // Bin 27 is included because the scale's upper end belongs to the range here, and exactly 26
  // falls in bin 27.
  EXPECT_EQ(Total(s.clt.PopulationCounts(), 1, 27), 500.0f);
  // The population is skewed: its mean is near 26 / 5 (a little less, after the cut).
  const float mean =
      std::accumulate(s.clt.CltPopulation().begin(), s.clt.CltPopulation().end(), 0.0f) / 500.0f;
  // An exponential's standard deviation equals its mean, so the mean of 500 values varies by about
  // 5.2 / sqrt(500) = 0.23; the tolerance is over four times that.
  EXPECT_NEAR(mean, 5.2f, 1.0f);
  EXPECT_EQ(s.clt.DistributionName(), "Exponential Distribution");
}

TEST(CentralLimit, AnyOtherChoiceIsNormal) {
  SimRig s("q{Enter}");
  s.clt.SetDistributionChoice(9);
  ASSERT_TRUE(s.rig.Run([&] { s.clt.GenerateDistribution(); }));
  EXPECT_EQ(s.clt.DistributionName(), "Normal Distribution");
  // The draw count confirms that the normal generator ran, not just that the name fell back.
  EXPECT_EQ(s.Draws(), kNormalPopulationDraws + kSeriesDraws);
}

// The answer must be exactly one letter, in either case: a leading blank or a doubled R ends the
// activity. Repeat doubles the draws because the population is built again; Explain returns to the
// text screen, hence mode 0 when Esc follows there or on the list.
TEST(CentralLimit, AnswersToTheQuestion) {
  const struct {
    std::string keys;  // after the explanation and the list
    std::uint64_t draws;
    int final_mode;
  } cases[] = {
      {"r{Enter}q{Enter}", 2 * (kNormalPopulationDraws + kSeriesDraws), 2},
      {"R{Enter}q{Enter}", 2 * (kNormalPopulationDraws + kSeriesDraws), 2},
      {"e{Enter}{Esc}", kNormalPopulationDraws + kSeriesDraws, 0},
      {"E{Enter}{Enter}{Esc}", kNormalPopulationDraws + kSeriesDraws, 0},
      {" R{Enter}", kNormalPopulationDraws + kSeriesDraws, 2},
      {"RR{Enter}", kNormalPopulationDraws + kSeriesDraws, 2},
      {"Q{Enter}", kNormalPopulationDraws + kSeriesDraws, 2},
      {"{Enter}", kNormalPopulationDraws + kSeriesDraws, 2},
  };
  for (const auto& c : cases) {
    SimRig s("{Enter}{Enter}" + c.keys);
    EXPECT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration)) << "keys " << c.keys;
    EXPECT_EQ(s.Draws(), c.draws) << "keys " << c.keys;
    EXPECT_EQ(s.rig.machine.ScreenModeInForce(), c.final_mode) << "keys " << c.keys;
    EXPECT_EQ(s.rig.front.KeysLeft(), 0u) << "keys " << c.keys;
  }
}

// Repeating keeps the chosen distribution and builds a new population.
TEST(CentralLimit, RepeatKeepsTheDistribution) {
  SimRig s("{Enter}u{now}{Esc}r{Enter}{now}{Esc}q{Enter}");
  ASSERT_TRUE(s.Run(&CentralLimitDemo::CentralLimitDemonstration));
  EXPECT_EQ(s.clt.DistributionName(), "Uniform Distribution");
  // 2 * (500 + 100) = 1200: each round draws a population and the 100 samples of size 1 before its
  // Esc takes effect.
  EXPECT_EQ(s.Draws(), 2 * (kUniformPopulationDraws + 100));
}

}  // namespace
}  // namespace lv::sim::test

namespace lv::sim::test {
namespace {

// The bin is x rounded down, plus one. The case -1.01 tells this from truncation: rounding down
// gives -1, outside the array, while truncating x + 1 = -0.01 would give bin 0.
TEST(CentralLimit, BinsAndValuesOutsideThem) {
  const struct {
    float x;
    int bin;  // -1: counted nowhere
  } cases[] = {
      {0.0f, 1},  {0.999f, 1},  {1.0f, 2},    {25.999f, 26}, {26.0f, 27}, {-0.5f, 0},
      {-1.0f, 0}, {-1.01f, -1}, {49.99f, 50}, {50.0f, -1},   {1e9f, -1},  {-1e9f, -1},
  };
  for (const auto& c : cases) {
    std::array<float, kCountBins> counts{};
    CountInBin(counts, c.x);
    for (int b = 0; b < kCountBins; ++b)
      EXPECT_EQ(counts[b], b == c.bin ? 1.0f : 0.0f) << "x " << c.x << " bin " << b;
  }
  std::array<float, kCountBins> counts{};
  // A NaN has no bin, and converting one to an integer is undefined in C++, so it has to be
  // rejected before any index is formed.
  CountInBin(counts, std::nanf(""));
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0f), 0.0f);
}

// The floor of ten keeps low bars low and rules out division by zero: a tallest count of 5 is
// drawn at half the axis height, while 37 is divided by 37 and just reaches the top.
TEST(CentralLimit, MeansDivisorIsAtLeastTenAndFitsTheTallestBar) {
  const struct {
    float running_max, divisor;
  } cases[] = {{-1e35f, 10}, {0, 10}, {5, 10}, {10, 10}, {11, 11}, {37, 37}, {100, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(MeansDivisorFor(c.running_max), c.divisor) << "running max " << c.running_max;
}

}  // namespace
}  // namespace lv::sim::test
