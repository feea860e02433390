// Menu item D: the central limit theorem. A population of 500 values on the plot scale 0 to 26
// (normal, uniform or exponential) is drawn on the left; for the sample sizes 1, 2, 5, 10 and 30
// the histogram of 100 sample means is drawn on the right, one size after another.
#include "sim/central_limit.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"
#include "sim/demo_screen.h"
#include "sim/distribution_plot.h"
#include "sim/variates.h"

namespace lv::sim {

namespace {

// Error references of this activity, one number per group of steps, as the error report names
// them. An error in a group abandons the rest of that group only; the activity goes on with the
// next group.
constexpr std::int32_t kRefTitle = 3210;           // text screen and heading
constexpr std::int32_t kRefExplanation = 3220;     // the explanation page
constexpr std::int32_t kRefChoice = 3230;          // the list of distributions
constexpr std::int32_t kRefWaitMessage = 3310;     // the wait message
constexpr std::int32_t kRefPopulation = 3320;      // the 500 population values
constexpr std::int32_t kRefPopulationPlot = 3330;  // the left-hand plot
constexpr std::int32_t kRefMeans = 3340;           // 100 means of one sample size and their plot
constexpr std::int32_t kRefPause = 3350;           // the Esc check and pause after a sample size
constexpr std::int32_t kRefQuestion = 3360;        // repeat, explain or quit

constexpr int kPopulationSize = 500;
constexpr int kSamplesPerSize = 100;
constexpr float kPlotScale = 26.0f;
constexpr int kUniformsPerNormal = 50;
const std::string kPlotTitle = "Demonstration of the Central Limit Theorem";

const std::vector<std::string> kExplanation = {
    "",
    "DEMONSTRATION:Central Limit Theorem",
    "",
    "The Central Limit Theorem states that sample means drawn from an",
    "arbitrary distribtion will be approximately normally distributed.",
    "when the sample size is 'large'",
    "",
    "In this demonstration, 100 sample means of size 2 to 30 are taken from",
    "an underlying distribution. A plot of the original distribution is ",
    "displayed as well as a histogram of the sample means.  As you will see, ",
    "the larger the sample size taken:",
    " - sample distribution approachs normality (bell-shaped)",
    " - the standard error of the mean gets smaller (distribution tighter)",
    "",
    "Note:in order to display both graphs on the screen, the height of the",
    "plots may not be to scale.",
    "",
};

std::array<float, kPlotBins> PlottedBins(const std::array<float, kCountBins>& counts) {
  std::array<float, kPlotBins> bins{};
  for (int b = 1; b <= kPlotBins; ++b) bins[static_cast<std::size_t>(b - 1)] = counts[b];
  return bins;
}

}  // namespace

void CountInBin(std::array<float, kCountBins>& counts, float x) {
  const float lower = std::floor(x);
  if (!(lower >= -1.0f && lower < static_cast<float>(kCountBins - 1))) return;
  counts[static_cast<std::size_t>(static_cast<int>(lower) + 1)] += 1.0f;
}

float MeansDivisorFor(float running_max) {
  // The counts here are at most 100; the bound only keeps absurd inputs from looping for ever
  // (a float stops growing by 1 at 2^24).
  constexpr float kLargestDivisor = 16777216.0f;
  float divisor = 10.0f;
  while (running_max / divisor * 150.0f > 150.0f && divisor < kLargestDivisor) divisor += 1.0f;
  return divisor;
}

void CentralLimitDemo::CentralLimitDemonstration() {
  for (;;) {
    machine_.Step(kRefTitle, [&] {
      toolkit_.ResetScreen();
      WriteCentred(machine_, 1, "CENTRAL LIMIT DEMONSTRATION");
    });
    bool cancelled = false;
    machine_.Step(kRefExplanation, [&] {
      cancelled = ShowExplanation(toolkit_, kExplanation, 3) == ui::PickResult::kEsc;
    });
    if (cancelled) return;

    machine_.Step(kRefChoice, [&] {
      toolkit_.ClearArea();
      ui::PickListArgs args{.Items = sim::kDistributionNames,
                            .WinRows = 6,
                            .WinTop = 7,
                            .WinWidth = 25,
                            .WinLeft = 26,
                            .ListTitle = "Choose PDF to Use",
                            .PlainBar = false,
                            .LetterSelect = true,
                            .CursorRow = 1};
      const ui::PickListResult chosen = toolkit_.PickList(args);
      if (chosen.ResultCode == ui::PickResult::kEsc) {
        cancelled = true;
        toolkit_.ClearArea();
        return;
      }
      // Enter, a letter, or Left and Right (which put the bar back on the first row).
      distribution_choice_ = chosen.CursorRow;
    });
    if (cancelled) return;
    if (!GenerateDistribution()) return;
  }
}

bool CentralLimitDemo::GenerateDistribution() {
  AgainAnswer answer = AgainAnswer::kQuit;
  do {
    population_counts_.fill(0.0f);
    running_max_ = -1e35f;
    means_divisor_ = 10.0f;
    machine_.Step(kRefWaitMessage, [&] {
      toolkit_.ResetScreen();
      toolkit_.ShowMessage("", "Generating Distribution...");
    });
    machine_.Step(kRefPopulation, [&] { BuildCltPopulation(); });
    machine_.Step(kRefPopulationPlot, [&] {
      DrawDistributionPlot(machine_, settings_,
                           {.PlotSide = 1,
                            .PlotCounts = PlottedBins(population_counts_),
                            .PlotCaption = "Based on " + distribution_name_,
                            .PlotTitle = kPlotTitle,
                            .PlotDivisor = 100.0f});
    });
    bool last = false;
    for (std::size_t k = 0; k < kSampleSizeTable.size() && !last; ++k) {
      machine_.Step(kRefMeans, [&] { PlotSampleMeans(kSampleSizeTable[k]); });
      machine_.Step(kRefPause, [&] {
        // Esc typed during the series makes this sample size the last one; any other key
        // typed meanwhile is dropped.
        if (machine_.PollKey() == keys::kEsc) {
          machine_.PlayTune("o1a16");
          last = true;
        }
        machine_.PlayTune("mfp1p1");
      });
    }
    answer = AskAgain(machine_, kRefQuestion, true);
  } while (answer == AgainAnswer::kRepeat);
  return answer == AgainAnswer::kExplain;
}

void CentralLimitDemo::BuildCltPopulation() {
  clt_population_.assign(kPopulationSize, 0.0f);
  switch (distribution_choice_) {
    case 2:
      distribution_name_ = "Uniform Distribution";
      break;
    case 3:
      distribution_name_ = "Exponential Distribution";
      break;
    default:
      distribution_name_ = "Normal Distribution";
      break;
  }
  for (float& x : clt_population_) {
    switch (distribution_choice_) {
      case 2:
        x = Uniform01(machine_) * kPlotScale;
        break;
      case 3:
        // Mean 26 / 5 on the plot scale, cut at 26.
        do {
          x = kPlotScale * ExponentialVariate(machine_) / 5.0f;
        } while (x > kPlotScale);
        break;
      default: {
        // z = -4 maps to 0 and z = +4 to 26.
        const float z = StandardNormalSum(machine_, kUniformsPerNormal);
        x = (z + 4.0f) * kPlotScale / 8.0f;
        break;
      }
    }
    CountInBin(population_counts_, x);
  }
}

void CentralLimitDemo::PlotSampleMeans(float n) {
  mean_counts_.fill(0.0f);
  const int members = static_cast<int>(n);
  if (!clt_population_.empty()) {
    for (int s = 0; s < kSamplesPerSize; ++s) {
      float sum = 0.0f;
      for (int i = 0; i < members; ++i) {
        sum = sum + clt_population_[static_cast<std::size_t>(
                        UniformIndex(machine_, static_cast<int>(clt_population_.size())))];
      }
      CountInBin(mean_counts_, sum / n);
    }
  }
  for (int b = 1; b <= kPlotBins; ++b) {
    if (mean_counts_[b] > running_max_) running_max_ = mean_counts_[b];
  }
  // The tallest bar of the run so far gets the full height; the scale never shrinks in a run.
  means_divisor_ = MeansDivisorFor(running_max_);

  // Erase the right half (columns 40 to 79), without running past the mode's last column.
  const int columns = machine_.ScreenInfo().columns;
  const int blanks = std::min(40, columns - 39);
  for (int row = 1; row <= 25 && blanks > 0; ++row)
    WriteAt(machine_, row, 40, std::string(blanks, ' '));

  DrawDistributionPlot(machine_, settings_,
                       {.PlotSide = 0,
                        .PlotCounts = PlottedBins(mean_counts_),
                        .PlotCaption = NumberText(100) + " samples of size " + NumberText(n),
                        .PlotTitle = kPlotTitle,
                        .PlotDivisor = means_divisor_});
}

}  // namespace lv::sim
