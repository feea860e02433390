#include "shell/lvsimu.h"

namespace lv::shell {

// Placeholders until the help key and the error report land.
void LvSimu::ShowHelp() {}
void LvSimu::ErrorReport(const RuntimeError& /*error*/) {}

}  // namespace lv::shell
