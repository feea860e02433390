// Menu item B: 100 confidence intervals from samples of one normal population, drawn against the
// true mean, and how many of them cover it.
#include "sim/confidence_interval.h"

#include <cmath>

#include "platform/numbers.h"
#include "sim/demo_screen.h"
#include "sim/variates.h"

namespace lv::sim {

namespace {

// Error references of this activity, one number per group of steps, as the error report names
// them. An error in a group abandons the rest of that group only; the activity goes on with the
// next group.
constexpr std::int32_t kRefTitle = 3010;        // text screen and heading
constexpr std::int32_t kRefExplanation = 3020;  // the explanation page
constexpr std::int32_t kRefWaitMessage = 3030;  // the wait message
constexpr std::int32_t kRefPopulation = 3040;   // the 200 population values
constexpr std::int32_t kRefFrame = 3050;        // graphics screen, frame and labels
constexpr std::int32_t kRefSamples = 3060;      // the 100 intervals
constexpr std::int32_t kRefResults = 3070;      // the results block
constexpr std::int32_t kRefQuestion = 3080;     // repeat, explain or quit

constexpr int kSamples = 100;
constexpr float kTrueMean = 0.0f;
// Pixels per standard error of a mean of 30 from sigma 1: 8 standard errors take 100 pixels.
constexpr float kPixelsPerSe = 12.5f;
constexpr float kMeanLineY = 94.0f;

const std::vector<std::string> kExplanation = {
    "",
    "SIMULATION:Confidence Interval Demonstration for a Normal Distribution",
    "",
    "PURPOSE:Demonstrate the meaning of a Confidence Interval.",
    "",
    "In this simulation, 100 random samples (n=30) are taken from a population",
    "with a Normal distribution. Each time a sample is taken, a 95% C.I. is",
    "calculated. You would expect about 95 out of 100 of these confidence",
    "intervals to include the population mean. Each C.I. is plotted against the",
    "mean so you can visually see which cover the mean, and which do not.",
    "",
};

// The pixel row of a value: larger values lie lower on the screen.
int PixelRow(float value) {
  const float y =
      (value - kTrueMean) * std::sqrt(static_cast<float>(kCiSampleSize)) * kPixelsPerSe +
      kMeanLineY;
  return static_cast<int>(std::floor(y));
}

}  // namespace

ConfidenceInterval SampleInterval(Machine& machine, const std::vector<float>& population) {
  const int size = static_cast<int>(population.size());
  float sum = 0.0f;
  float sum_of_squares = 0.0f;
  for (int i = 0; i < kCiSampleSize; ++i) {
    const float value = population[static_cast<std::size_t>(UniformIndex(machine, size))];
    sum = sum + value;
    sum_of_squares = sum_of_squares + value * value;
  }
  const auto n = static_cast<float>(kCiSampleSize);
  const float mean = sum / n;
  float variance = (sum_of_squares - sum * sum / n) / (n - 1.0f);
  // Rounding can leave a tiny negative value when the members are (nearly) all equal; the
  // spread is then zero, not the square root of a negative number.
  if (variance < 0.0f) variance = 0.0f;
  const float se = std::sqrt(variance) / std::sqrt(n);
  return {mean - kCiMultiplier * se, mean + kCiMultiplier * se};
}

void ConfidenceIntervalDemo::ConfidenceIntervalSimulation() {
  for (;;) {
    machine_.Step(kRefTitle, [&] {
      machine_.SetScreenMode(0);
      toolkit_.ResetScreen();
      WriteCentred(machine_, 1, "LUMAVERO SIMULATIONS");
    });
    bool cancelled = false;
    machine_.Step(kRefExplanation, [&] {
      cancelled = ShowExplanation(toolkit_, kExplanation, 6) == ui::PickResult::kEsc;
    });
    if (cancelled) return;

    machine_.Step(kRefWaitMessage, [&] {
      toolkit_.ResetScreen();
      toolkit_.ShowMessage("Generating Data.", "This may take a while.");
    });
    machine_.Step(kRefPopulation, [&] {
      ci_population_.assign(kCiPopulationSize, 0.0f);
      for (float& value : ci_population_) value = StandardNormal12(machine_);
    });

    AgainAnswer answer = AgainAnswer::kQuit;
    do {
      machine_.Step(kRefFrame, [&] {
        StartPlotScreen(machine_, settings_);
        WriteCentred(machine_, 1, "Plot of 95% CI of 100 samples", true);
        WriteAt(machine_, 12, 1, "True mean");
        WriteAt(machine_, 4, 1, "4 sem ", true);
        WriteAt(machine_, 8, 1, "2 sem.", true);
        WriteAt(machine_, 16, 1, "2 sem ", true);
        WriteAt(machine_, 20, 1, "4 sem ", true);
      });
      machine_.Step(kRefSamples, [&] { DrawIntervals(); });
      machine_.Step(kRefResults, [&] { WriteCiResults(); });
      answer = AskAgain(machine_, kRefQuestion);
    } while (answer == AgainAnswer::kRepeat);
    if (answer != AgainAnswer::kExplain) return;
  }
}

void ConfidenceIntervalDemo::DrawIntervals() {
  covered_count_ = 0;
  if (ci_population_.empty()) return;
  for (int j = 1; j <= kSamples; ++j) {
    const ConfidenceInterval interval = SampleInterval(machine_, ci_population_);
    const int x = 94 + 4 * j;
    machine_.DrawLine(x, PixelRow(interval.lower), x, PixelRow(interval.upper));
    if (interval.Covers(kTrueMean)) ++covered_count_;
  }
}

void ConfidenceIntervalDemo::WriteCiResults() {
  WriteAt(machine_, 9, 65, "RESULTS...", true);
  WriteAt(machine_, 10, 65, "----------", true);
  WriteAt(machine_, 11, 65, "COVER MEAN:", true);
  machine_.MoveCursor(12, 65);
  machine_.WriteNumber(static_cast<long long>(covered_count_));
  machine_.WriteLine(" lines");
  WriteAt(machine_, 13, 65, "MISSED MEAN:", true);
  machine_.MoveCursor(14, 65);
  machine_.WriteNumber(static_cast<long long>(kSamples - covered_count_));
  machine_.WriteLine(" lines");
  WriteAt(machine_, 15, 65, "PERCENT COVERED", true);
  // With exactly 100 samples the count is the percentage.
  WriteAt(machine_, 16, 65, FormatNumber("###%", covered_count_));
}

}  // namespace lv::sim
