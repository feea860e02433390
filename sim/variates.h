// Random variates, all drawn from the machine's one uniform generator.
#pragma once

#include "platform/machine.h"

namespace lv::sim {

float Uniform01(Machine& machine);

}  // namespace lv::sim
