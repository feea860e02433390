// The three demonstrations of menu items B, C and D, and the histogram drawing they share.
//
// A run-time error inside a demonstration goes to the installed handler, which reports it; the
// demonstration then goes on with its next group of steps. The groups carry the references
// 3010-3080 (confidence intervals), 3110-3160 (coin flip) and 3210-3360 (central limit), listed
// where each activity is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::sim {

// The sample sizes of the central-limit series, in the order they are shown.
inline constexpr std::array<float, 5> kSampleSizeTable = {1, 2, 5, 10, 30};

// Number of bins of a distribution plot, and the size of the count tables (bins 0 to 50).
inline constexpr int kPlotBins = 26;
inline constexpr int kCountBins = 51;

// The diagonal hatch that fills the bars: one byte per pixel row.
inline constexpr Tile kHatchTile = {1, 2, 4, 8, 16, 32, 64, 128};

// The confidence-interval demonstration: samples of 30 from a population of 200 standard
// normal values, each giving the interval mean +- 2.05 standard errors.
inline constexpr int kCiPopulationSize = 200;
inline constexpr int kCiSampleSize = 30;
inline constexpr float kCiMultiplier = 2.05f;

struct ConfidenceInterval {
  float lower = 0;
  float upper = 0;
  // Both limits count as covering.
  bool Covers(float mean) const { return lower <= mean && upper >= mean; }
};

// One sample of 30 drawn from the population with replacement (one uniform per member) and its
// interval. The population must not be empty.
ConfidenceInterval SampleInterval(Machine& machine, const std::vector<float>& population);

// One flip of the fair coin from one uniform: 1 for a head (u <= 0.5), 0 for a tail.
float FlipCoin(Machine& machine);

// Adds one to the bin of x: bin floor(x) + 1, so bin b holds the values from b - 1 up to but not
// including b. A value outside bins 0 to 50 has no bin and is counted nowhere.
void CountInBin(std::array<float, kCountBins>& counts, float x);

// The count that gets the full bar height on the means plot: the smallest whole number from 10
// up at which the largest count so far stays within 150 pixels, so max(10, running_max) for
// whole counts.
float MeansDivisorFor(float running_max);

// The inputs of one distribution plot.
struct PlotArgs {
  int PlotSide = 1;  // 1 = left plot (population), 0 = right plot (sample means)
  std::array<float, kPlotBins> PlotCounts{};  // bins 1 to 26, whole counts held as singles
  std::string PlotCaption;                    // row 1, centred over the plot
  std::string PlotTitle;                      // row 25, centred on the screen
  float PlotDivisor = 100;                    // the count that gets the full 150-pixel bar
};

class Simulations {
 public:
  Simulations(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  // The activities of the menu: each returns when the user leaves it, with the graphics screen
  // still in force (the menu resets the text screen).
  void ConfidenceIntervalSimulation();
  void CoinFlipSimulation();
  void CentralLimitDemonstration();

  // One run of the central-limit series with the distribution chosen last (1 normal, 2 uniform,
  // 3 exponential, anything else normal), repeated while the user answers R. Returns true when
  // the user asked for the explanation again (E).
  bool GenerateDistribution();
  void SetDistributionChoice(int choice) { distribution_choice_ = choice; }

  // Draws one histogram of 26 bins on one half of the graphics screen. Switches to the graphics
  // mode of the settings, which clears the screen only when it was not yet in force.
  void DrawDistributionPlot(const PlotArgs& args);

  // What the last run left behind (for inspection).
  const std::vector<float>& CiPopulation() const { return ci_population_; }
  int CoveredCount() const { return covered_count_; }
  int HeadCount() const { return head_count_; }
  const std::vector<float>& CltPopulation() const { return clt_population_; }
  const std::array<float, kCountBins>& PopulationCounts() const { return population_counts_; }
  const std::array<float, kCountBins>& MeanCounts() const { return mean_counts_; }
  float RunningMax() const { return running_max_; }
  float MeansDivisor() const { return means_divisor_; }
  const std::string& DistributionName() const { return distribution_name_; }

 private:
  enum class Answer { kRepeat, kExplain, kQuit };

  // Writes text at a row and column of the screen.
  void WriteAt(int row, int column, const std::string& text, bool line_end = false);
  // Writes text on a row, centred on the 80 columns.
  void WriteCentred(int row, const std::string& text, bool line_end = false);
  // Shows a page of explanation as a read-only pick list; returns how it was closed.
  ui::PickResult ShowExplanation(const std::vector<std::string>& lines, int top);
  // Writes the closing question on row 25 and reads the answer.
  // With erase_row, row 25 is blanked over 79 columns first.
  Answer AskAgain(std::int32_t reference, bool erase_row = false);

  // Starts a run on the graphics screen: the mode of the settings, cleared, with the frame
  // shared by the interval and coin plots (a horizontal line at y = 94, the axis, nine ticks).
  void StartPlotScreen();
  void DrawIntervals();
  void WriteCiResults();
  void FlipCoins();
  void WriteCoinResults();

  void BuildCltPopulation();
  void PlotSampleMeans(float n);

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;

  std::vector<float> ci_population_;
  int covered_count_ = 0;
  int head_count_ = 0;

  int distribution_choice_ = 1;
  std::string distribution_name_;
  std::vector<float> clt_population_;
  std::array<float, kCountBins> population_counts_{};
  std::array<float, kCountBins> mean_counts_{};
  float running_max_ = -1e35f;
  float means_divisor_ = 10;
};

}  // namespace lv::sim
