// LVSIMU in a desktop window.
//
// Only the lvsimu-window program is built with LV_WINDOW_FRONT_END (the window front end's
// library brings it); the shell library, which takes every source of this folder, gets an empty
// file.
#ifdef LV_WINDOW_FRONT_END
#include "platform/frontends/window/window.h"
#include "platform/machine.h"
#include "shell/lvsimu.h"

int main() {
  lv::WindowFrontEnd front(lv::WindowOptions{.scale = 0});  // as large as the desktop allows
  lv::Machine machine(front);
  return lv::RunInWindow(front, "lvsimu", [&] {
    lv::shell::LvSimu app(machine);
    app.StartUp();
  });
}
#endif
