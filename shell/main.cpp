// LVSIMU in a terminal.
#include "platform/frontends/terminal/terminal.h"
#include "platform/machine.h"
#include "shell/lvsimu.h"

int main() {
  lv::TerminalFrontEnd front;
  lv::Machine machine(front);
  return lv::RunInTerminal(front, "lvsimu", [&] {
    lv::shell::LvSimu app(machine, {.share_dir = LV_SHARE_DIR});
    app.StartUp();
  });
}
