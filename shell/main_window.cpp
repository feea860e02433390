// LVSIMU in a desktop window.
#include "platform/frontends/window/window.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/hosts/posix/signals.h"
#include "platform/machine.h"
#include "platform/raster/png_pictures.h"
#include "shell/lvsimu.h"

int main() {
  // For as long as the program runs, a signal that ends it first removes the database being
  // written.
  lv::posix::EndingSignalScope ending_signals;
  lv::PosixHost host;
  lv::WindowDevice window(lv::WindowOptions{.scale = 0});  // as large as the desktop allows
  lv::Machine machine(window, host);
  machine.SetPictureWriter(lv::raster::ConsoleFontPngPictures());
  return lv::RunInWindow(window, "lvsimu", [&] {
    lv::shell::LvSimu app(
        machine, {.share_dir = lv::ShareFolder(host, LV_SHARE_FROM_PROGRAM, LV_SHARE_DIR)});
    app.StartUp();
  });
}
