// LVDEMO: the demo banner program, on the terminal.
#include "demo/lvdemo.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "platform/programs.h"
#include "platform/raster/png_pictures.h"

int main(int argc, char** argv) {
  lv::PosixHost host;
  lv::TerminalDevice terminal;
  lv::Machine machine(terminal, host);
  machine.SetPictureWriter(lv::raster::ConsoleFontPngPictures());
  return lv::RunInTerminal(terminal, "lvdemo",
                           [&] { lv::demo::RunLvDemo(machine, lv::CommandTail(argc, argv)); });
}
