// The three demonstrations of menu items B, C and D.
#pragma once

#include "platform/machine.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::sim {

class Simulations {
 public:
  Simulations(Machine& machine, ui::Toolkit& toolkit, const ui::Settings& settings)
      : machine_(machine), toolkit_(toolkit), settings_(settings) {}

  void ConfidenceIntervalSimulation();
  void CoinFlipSimulation();
  void CentralLimitDemonstration();

 private:
  Machine& machine_;
  ui::Toolkit& toolkit_;
  const ui::Settings& settings_;
};

}  // namespace lv::sim
