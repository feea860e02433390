#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/numbers.h"
#include "sim/variates.h"
#include "tests/sim/sim_fixture.h"

namespace lv::sim::test {
namespace {

// Population build: 200 values of 12 uniforms; each run: 100 samples of 30 uniforms.
constexpr std::uint64_t kPopulationDraws = 200 * 12;
constexpr std::uint64_t kRunDraws = 100 * 30;

int PixelRow(float value) {
  return static_cast<int>(std::floor(value * std::sqrt(30.0f) * 12.5f + 94.0f));
}

struct ExpectedRun {
  std::vector<ConfidenceInterval> intervals;
  int covered = 0;
};

// Replays the population and one run of 100 samples.
ExpectedRun ReplayFirstRun() {
  Replay replay;
  std::vector<float> population(200);
  for (float& v : population) v = StandardNormal12(replay.machine);
  ExpectedRun run;
  for (int j = 0; j < 100; ++j) {
    run.intervals.push_back(SampleInterval(replay.machine, population));
    if (run.intervals.back().Covers(0.0f)) ++run.covered;
  }
  return run;
}

TEST(ConfidenceInterval, EscOnTheExplanationEndsBeforeAnythingIsDrawn) {
  SimRig s("{Esc}");
  ASSERT_TRUE(s.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  const Snapshot snap = s.rig.Snap();
  EXPECT_EQ(snap.mode, 0);
  EXPECT_EQ(snap.TextAt(1, 30, 20), "LUMAVERO SIMULATIONS");
  EXPECT_EQ(s.Draws(), 0u);
}

TEST(ConfidenceInterval, ExplanationPageAndWaitMessage) {
  SimRig s("{snap page}{Enter}q{Enter}");
  ASSERT_TRUE(s.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  const Snapshot& page = s.Snap("page");
  EXPECT_EQ(page.mode, 0);
  EXPECT_EQ(page.TextAt(1, 30, 20), "LUMAVERO SIMULATIONS");
  // The window's text column is WinLeft + 1; line 2 of the page is on row WinTop + 2.
  const std::string second =
      "SIMULATION:Confidence Interval Demonstration for a Normal Distribution";
  const std::string last = "mean so you can visually see which cover the mean, and which do not.";
  EXPECT_EQ(page.TextAt(8, 2, static_cast<int>(second.size())), second);
  EXPECT_EQ(page.TextAt(16, 2, static_cast<int>(last.size())), last);
}

TEST(ConfidenceInterval, FrameLabelsIntervalsAndResults) {
  SimRig s("{Enter}{snap plot}q{Enter}");
  ASSERT_TRUE(s.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  ASSERT_TRUE(s.HasSnap("plot"));
  const Snapshot& snap = s.Snap("plot");
  ASSERT_EQ(snap.mode, 2);
  EXPECT_EQ(s.Draws(), kPopulationDraws + kRunDraws);

  // Frame: the mean line, the axis and nine ticks 5 pixels long.
  for (int x = 80; x <= 500; ++x) EXPECT_TRUE(IsSet(snap, x, 94)) << "mean line x " << x;
  EXPECT_FALSE(IsSet(snap, 501, 94));
  for (int y = 30; y <= 158; ++y) EXPECT_TRUE(IsSet(snap, 80, y)) << "axis y " << y;
  EXPECT_FALSE(IsSet(snap, 80, 29));
  EXPECT_FALSE(IsSet(snap, 80, 159));
  for (int k = 1; k <= 9; ++k) {
    const int y = 30 + 16 * (k - 1);
    for (int x = 75; x <= 80; ++x) EXPECT_TRUE(IsSet(snap, x, y)) << "tick " << k << " x " << x;
    EXPECT_FALSE(IsSet(snap, 74, y)) << "tick " << k;
    EXPECT_FALSE(IsSet(snap, 78, y + 1)) << "below tick " << k;
  }

  // Labels.
  EXPECT_EQ(snap.TextAt(1, 26, 29), "Plot of 95% CI of 100 samples");
  EXPECT_EQ(snap.TextAt(12, 1, 10), "True mean ");
  EXPECT_EQ(snap.TextAt(4, 1, 6), "4 sem ");
  EXPECT_EQ(snap.TextAt(8, 1, 6), "2 sem.");
  EXPECT_EQ(snap.TextAt(16, 1, 6), "2 sem ");
  EXPECT_EQ(snap.TextAt(20, 1, 6), "4 sem ");

  // One line per sample at x = 98, 102, ..., 494, from yL to yU, and nothing in between.
  const ExpectedRun expected = ReplayFirstRun();
  for (int j = 1; j <= 100; ++j) {
    const int x = 94 + 4 * j;
    const int y_lower = PixelRow(expected.intervals[j - 1].lower);
    const int y_upper = PixelRow(expected.intervals[j - 1].upper);
    for (int y = 0; y < 200; ++y) {
      const bool on_line = y >= y_lower && y <= y_upper;
      if (y == 94) continue;
      ASSERT_EQ(IsSet(snap, x, y), on_line) << "sample " << j << " x " << x << " y " << y;
    }
    for (int dx = 1; dx <= 3 && j < 100; ++dx) {
      for (int y = 0; y < 200; ++y) {
        if (y == 94) continue;
        ASSERT_FALSE(IsSet(snap, x + dx, y)) << "between lines x " << x + dx << " y " << y;
      }
    }
  }
  for (int x = 81; x < 98; ++x) {
    for (int y = 0; y < 200; ++y)
      if (y != 94) {
        ASSERT_FALSE(IsSet(snap, x, y)) << "before the first line x " << x;
      }
  }

  // Results block at column 65.
  const int covered = expected.covered;
  EXPECT_EQ(s.ci.CoveredCount(), covered);
  EXPECT_EQ(snap.TextAt(9, 65, 10), "RESULTS...");
  EXPECT_EQ(snap.TextAt(10, 65, 10), "----------");
  EXPECT_EQ(snap.TextAt(11, 65, 11), "COVER MEAN:");
  const std::string covered_text = NumberText(covered) + "  lines";
  EXPECT_EQ(snap.TextAt(12, 65, static_cast<int>(covered_text.size())), covered_text);
  EXPECT_EQ(snap.TextAt(13, 65, 12), "MISSED MEAN:");
  const std::string missed_text = NumberText(100 - covered) + "  lines";
  EXPECT_EQ(snap.TextAt(14, 65, static_cast<int>(missed_text.size())), missed_text);
  EXPECT_EQ(snap.TextAt(15, 65, 15), "PERCENT COVERED");
  EXPECT_EQ(snap.TextAt(16, 65, 4), FormatNumber("###%", covered));
  EXPECT_EQ(FormatNumber("###%", 95), " 95%");

  // The question on row 25 with the cursor after it.
  EXPECT_EQ(snap.TextAt(25, 1, 49), kQuestion);
}

TEST(ConfidenceInterval, CoveringIncludesBothLimits) {
  EXPECT_TRUE((ConfidenceInterval{0.0f, 1.0f}).Covers(0.0f));
  EXPECT_TRUE((ConfidenceInterval{-1.0f, 0.0f}).Covers(0.0f));
  EXPECT_TRUE((ConfidenceInterval{-1.0f, 1.0f}).Covers(0.0f));
  EXPECT_FALSE((ConfidenceInterval{1e-7f, 1.0f}).Covers(0.0f));
  EXPECT_FALSE((ConfidenceInterval{-1.0f, -1e-7f}).Covers(0.0f));
}

// A population of equal values has no spread. With 0.3 the single-precision sums even leave a
// tiny negative variance, which counts as zero: a zero-width interval, not a NaN.
TEST(ConfidenceInterval, EqualValuesGiveAZeroWidthInterval) {
  for (const float value : {0.5f, 0.3f, 1.7f}) {
    Replay replay;
    const std::vector<float> population(200, value);
    const ConfidenceInterval interval = SampleInterval(replay.machine, population);
    EXPECT_FALSE(std::isnan(interval.lower)) << "value " << value;
    EXPECT_EQ(interval.lower, interval.upper) << "value " << value;
    EXPECT_NEAR(interval.lower, value, 1e-5f) << "value " << value;
    EXPECT_EQ(replay.machine.random().Draws(), 30u);
  }
}

struct AnswerCase {
  std::string keys;  // after the first explanation's Enter
  std::uint64_t draws;
  int final_mode;
};

TEST(ConfidenceInterval, AnswersToTheQuestion) {
  const AnswerCase cases[] = {
      // Repeat: new samples from the same population, then quit.
      {"r{Enter}q{Enter}", kPopulationDraws + 2 * kRunDraws, 2},
      {"R{Enter}q{Enter}", kPopulationDraws + 2 * kRunDraws, 2},
      // Explain: the page again (Esc there ends), or a new population and run.
      {"e{Enter}{Esc}", kPopulationDraws + kRunDraws, 0},
      {"E{Enter}{Enter}q{Enter}", 2 * (kPopulationDraws + kRunDraws), 2},
      // Anything else ends.
      {" R{Enter}", kPopulationDraws + kRunDraws, 2},
      {"RR{Enter}", kPopulationDraws + kRunDraws, 2},
      {"Repeat{Enter}", kPopulationDraws + kRunDraws, 2},
      {"q{Enter}", kPopulationDraws + kRunDraws, 2},
      {"{Enter}", kPopulationDraws + kRunDraws, 2},
  };
  for (const AnswerCase& c : cases) {
    SimRig s("{Enter}" + c.keys);
    EXPECT_TRUE(s.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation)) << "keys " << c.keys;
    EXPECT_EQ(s.Draws(), c.draws) << "keys " << c.keys;
    EXPECT_EQ(s.rig.machine.ScreenModeInForce(), c.final_mode) << "keys " << c.keys;
    EXPECT_EQ(s.rig.front.KeysLeft(), 0u) << "keys " << c.keys;
  }
}

TEST(ConfidenceInterval, RepeatKeepsThePopulationAndExplainRenewsIt) {
  Replay replay;
  std::vector<float> first(200);
  for (float& v : first) v = StandardNormal12(replay.machine);

  SimRig repeat("{Enter}r{Enter}q{Enter}");
  ASSERT_TRUE(repeat.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  EXPECT_EQ(repeat.ci.CiPopulation(), first);

  SimRig explain("{Enter}e{Enter}{Enter}q{Enter}");
  ASSERT_TRUE(explain.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  EXPECT_NE(explain.ci.CiPopulation(), first);
}

// In a mode with taller text cells the pixel coordinates stay as they are.
TEST(ConfidenceInterval, OtherModesUseTheSamePixels) {
  SimRig s("{Enter}{snap plot}q{Enter}", 9);
  ASSERT_TRUE(s.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  const Snapshot& snap = s.Snap("plot");
  ASSERT_EQ(snap.mode, 9);
  EXPECT_TRUE(IsSet(snap, 80, 30));
  EXPECT_TRUE(IsSet(snap, 500, 94));
  EXPECT_EQ(snap.pixels.At(75, 158), 15);
  EXPECT_EQ(snap.TextAt(16, 65, 4), FormatNumber("###%", s.ci.CoveredCount()));
}

}  // namespace
}  // namespace lv::sim::test

namespace lv::sim::test {
namespace {

// A 40-column mode has no column 65: the results block fails, the error goes to the installed
// handler with the reference of that group of steps, and the activity goes on to its question.
TEST(ConfidenceInterval, AnErrorIsReportedAndTheActivityGoesOn) {
  SimRig s("{Enter}{snap prompt}q{Enter}", 1);
  std::vector<std::pair<int, std::int32_t>> reports;
  s.rig.machine.handlers().Push(
      [&](const RuntimeError& error) { reports.emplace_back(error.code, error.reference); });
  ASSERT_TRUE(s.Run(&ConfidenceIntervalDemo::ConfidenceIntervalSimulation));
  EXPECT_EQ(reports, (std::vector<std::pair<int, std::int32_t>>{{kIllegalFunctionCall, 3070}}));
  // The question does not fit the 40 columns: it wraps, and the screen scrolls up one row.
  EXPECT_EQ(s.Snap("prompt").TextAt(24, 1, 40), kQuestion.substr(0, 40));
  EXPECT_EQ(s.Snap("prompt").TextAt(25, 1, 9), kQuestion.substr(40));
  EXPECT_EQ(s.Draws(), kPopulationDraws + kRunDraws);
}

}  // namespace
}  // namespace lv::sim::test
