#include "sim/simulations.h"

namespace lv::sim {

// Placeholders until the demonstrations land: each returns to the menu at once.
void Simulations::ConfidenceIntervalSimulation() {}
void Simulations::CoinFlipSimulation() {}
void Simulations::CentralLimitDemonstration() {}

}  // namespace lv::sim
