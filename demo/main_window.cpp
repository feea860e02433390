// LVDEMO: the demo banner program, in a desktop window.
#include "demo/lvdemo.h"
#include "platform/frontends/window/window.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/hosts/posix/signals.h"
#include "platform/machine.h"
#include "platform/programs.h"
#include "platform/raster/png_pictures.h"

int main(int argc, char** argv) {
  // As in every program, a signal that ends it first removes any file left unfinished.
  lv::posix::EndingSignalScope ending_signals;
  lv::PosixHost host;
  lv::WindowDevice window(lv::WindowOptions{.scale = 0});  // as large as the desktop allows
  lv::Machine machine(window, host);
  machine.SetPictureWriter(lv::raster::ConsoleFontPngPictures());
  return lv::RunInWindow(window, "lvdemo",
                         [&] { lv::demo::RunLvDemo(machine, lv::CommandTail(argc, argv)); });
}
