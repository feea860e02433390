// LVSIMU in a desktop window.
#include "platform/frontends/window/window.h"
#include "platform/machine.h"
#include "shell/lvsimu.h"

int main() {
  lv::WindowFrontEnd front(lv::WindowOptions{.scale = 0});  // as large as the desktop allows
  lv::Machine machine(front);
  return lv::RunInWindow(front, "lvsimu", [&] {
    lv::shell::LvSimu app(machine, {.share_dir = LV_SHARE_DIR});
    app.StartUp();
  });
}
