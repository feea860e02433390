// LVDEMO, the demo banner program.
#pragma once

#include <string>

#include "platform/machine.h"

namespace lv::demo {

// Runs the banner with this command tail; ends by throwing ProgramExit.
[[noreturn]] void RunLvDemo(Machine& machine, const std::string& command_tail);

}  // namespace lv::demo
