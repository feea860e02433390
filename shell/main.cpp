// LVSIMU in a terminal.
#include "platform/frontends/terminal/terminal.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/hosts/posix/signals.h"
#include "platform/machine.h"
#include "platform/raster/png_pictures.h"
#include "shell/lvsimu.h"

int main() {
  // For as long as the program runs, a signal that ends it first gives the terminal back and
  // removes the database being written.
  lv::posix::EndingSignalScope ending_signals;
  lv::PosixHost host;
  lv::TerminalDevice terminal({.signals = lv::posix::EndingSignalSteps()});
  lv::Machine machine(terminal, host);
  machine.SetPictureWriter(lv::raster::ConsoleFontPngPictures());
  return lv::RunInTerminal(terminal, "lvsimu", [&] {
    lv::shell::LvSimu app(
        machine, {.share_dir = lv::ShareFolder(host, LV_SHARE_FROM_PROGRAM, LV_SHARE_DIR)});
    app.StartUp();
  });
}
