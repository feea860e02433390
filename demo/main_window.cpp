// LVDEMO: the demo banner program, in a desktop window.
//
// Only the lvdemo-window program is built with LV_WINDOW_FRONT_END (the window front end's
// library brings it); the demo library, which takes every source of this folder, gets an empty
// file.
#ifdef LV_WINDOW_FRONT_END
#include "demo/lvdemo.h"
#include "platform/frontends/window/window.h"
#include "platform/machine.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
  lv::WindowFrontEnd front(lv::WindowOptions{.scale = 0});  // as large as the desktop allows
  lv::Machine machine(front);
  return lv::RunInWindow(front, "lvdemo",
                         [&] { lv::demo::RunLvDemo(machine, lv::CommandTail(argc, argv)); });
}
#endif
