// Menu item D: the central limit theorem shown on a population of the user's choice (normal,
// uniform or exponential) and the means of samples of growing size drawn from it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::sim {

// The sample sizes of the central-limit series, in the order they are shown.
inline constexpr std::array<float, 5> kSampleSizeTable = {1, 2, 5, 10, 30};

// The size of the count tables (bins 0 to 50).
inline constexpr int kCountBins = 51;

// Adds one to the bin of x: bin floor(x) + 1, so bin b holds the values from b - 1 up to but not
// including b. A value outside bins 0 to 50 has no bin and is counted nowhere.
void CountInBin(std::array<float, kCountBins>& counts, float x);

// The count that gets the full bar height on the means plot: the smallest whole number from 10
// up at which the largest count so far stays within 150 pixels, so max(10, running_max) for
// whole counts.
float MeansDivisorFor(float running_max);

class CentralLimitDemo {
 public:
  CentralLimitDemo(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  // The activity: returns when the user leaves it, with the graphics screen still in force (the
  // menu resets the text screen).
  void CentralLimitDemonstration();

  // One run of the series with the distribution chosen last (1 normal, 2 uniform,
  // 3 exponential, anything else normal), repeated while the user answers R. Returns true when
  // the user asked for the explanation again (E).
  bool GenerateDistribution();
  void SetDistributionChoice(int choice) { distribution_choice_ = choice; }

  // What the last run left behind (for inspection).
  const std::vector<float>& CltPopulation() const { return clt_population_; }
  const std::array<float, kCountBins>& PopulationCounts() const { return population_counts_; }
  const std::array<float, kCountBins>& MeanCounts() const { return mean_counts_; }
  float RunningMax() const { return running_max_; }
  float MeansDivisor() const { return means_divisor_; }
  const std::string& DistributionName() const { return distribution_name_; }

 private:
  void BuildCltPopulation();
  void PlotSampleMeans(float n);

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;

  int distribution_choice_ = 1;
  std::string distribution_name_;
  std::vector<float> clt_population_;
  std::array<float, kCountBins> population_counts_{};
  std::array<float, kCountBins> mean_counts_{};
  float running_max_ = -1e35f;
  float means_divisor_ = 10;
};

}  // namespace lv::sim
