// OVHELP, the help viewer, in a terminal: "ovhelp FILE /ATTR".
#include "help/help_file.h"
#include "help/viewer.h"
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
  const std::string tail = lv::CommandTail(argc, argv);
  return lv::RunInTerminal(terminal, "ovhelp", [&] {
    machine.EndProgram(lv::help::RunHelpViewer(
        machine, tail,
        lv::help::StandardHelpFolders(host,
                                      lv::ShareFolder(host, LV_SHARE_FROM_PROGRAM, LV_SHARE_DIR))));
  });
}
