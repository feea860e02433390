// The console fonts as the console font packages ship them: gzip'ed.
#include "platform/frontends/terminal/terminal_fonts.h"
#include "platform/raster/gzip_file.h"

namespace lv::terminal {

std::optional<raster::FontSet> LoadTerminalFonts(const std::string& folder, std::string& error) {
  return raster::LoadConsoleFonts(folder, error);
}

}  // namespace lv::terminal
