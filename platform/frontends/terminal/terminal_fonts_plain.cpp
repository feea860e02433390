// The console fonts for a build without a compression library: plain PSF files only.
#include "platform/frontends/terminal/terminal_fonts.h"

namespace lv::terminal {

std::optional<raster::FontSet> LoadTerminalFonts(const std::string& folder, std::string& error) {
  return raster::LoadPlainFontSet(folder, error);
}

}  // namespace lv::terminal
