// Menu item B: 100 confidence intervals from samples of one normal population, drawn against the
// true mean, and how many of them cover it.
#pragma once

#include <vector>

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::sim {

// Samples of 30 from a population of 200 standard normal values, each giving the interval
// mean +- 2.05 standard errors.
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

class ConfidenceIntervalDemo {
 public:
  ConfidenceIntervalDemo(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  // The activity: returns when the user leaves it, with the graphics screen still in force (the
  // menu resets the text screen).
  void ConfidenceIntervalSimulation();

  // What the last run left behind (for inspection).
  const std::vector<float>& CiPopulation() const { return ci_population_; }
  int CoveredCount() const { return covered_count_; }

 private:
  void DrawIntervals();
  void WriteCiResults();

  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;

  std::vector<float> ci_population_;
  int covered_count_ = 0;
};

}  // namespace lv::sim
