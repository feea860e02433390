// LVDEMO: the demo banner program, in a desktop window.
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
