// LVDEMO: the demo banner program, on the terminal.
#include "demo/lvdemo.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/hosts/posix/signals.h"
#include "platform/machine.h"
#include "platform/programs.h"
#include "platform/raster/png_pictures.h"

int main(int argc, char** argv) {
  // For as long as the program runs, a signal that ends it first gives the terminal back.
  lv::posix::EndingSignalScope ending_signals;
  lv::PosixHost host;
  lv::TerminalDevice terminal({.signals = lv::posix::EndingSignalSteps()});
  lv::Machine machine(terminal, host);
  machine.SetPictureWriter(lv::raster::ConsoleFontPngPictures());
  return lv::RunInTerminal(terminal, "lvdemo",
                           [&] { lv::demo::RunLvDemo(machine, lv::CommandTail(argc, argv)); });
}
