#include "sim/variates.h"

namespace lv::sim {

float Uniform01(Machine& machine) { return machine.Uniform(); }

}  // namespace lv::sim
