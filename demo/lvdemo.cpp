#include "demo/lvdemo.h"

namespace lv::demo {

// Placeholder until the banner lands: starts and ends.
void RunLvDemo(Machine& machine, const std::string& /*command_tail*/) { machine.EndProgram(0); }

}  // namespace lv::demo
