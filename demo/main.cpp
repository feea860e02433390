// LVDEMO: the demo banner program, on the terminal.
#include "demo/lvdemo.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/machine.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
  lv::TerminalFrontEnd front;
  lv::Machine machine(front);
  return lv::RunInTerminal(front, "lvdemo",
                           [&] { lv::demo::RunLvDemo(machine, lv::CommandTail(argc, argv)); });
}
