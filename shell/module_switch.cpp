#include "shell/lvsimu.h"

namespace lv::shell {

// Placeholder until module switching lands: back to the menu.
void LvSimu::SwitchModule(const std::string& /*M*/) {}
bool LvSimu::SwapDiskPrompt(const std::string& /*M*/) { return false; }

}  // namespace lv::shell
