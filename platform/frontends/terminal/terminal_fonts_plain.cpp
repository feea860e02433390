// The console fonts for a build without a compression library: plain PSF files only.
#include <fstream>
#include <iterator>

#include "platform/frontends/terminal/terminal_fonts.h"

namespace lv::terminal {

std::optional<raster::FontSet> LoadTerminalFonts(const std::string& folder, std::string& error) {
  raster::FontFiles files;
  for (auto* names : {&files.rows16, &files.rows14, &files.rows8}) {
    for (std::string& name : *names) name = name.substr(0, name.size() - 3);  // without ".gz"
  }
  return raster::LoadFontSet(
      folder,
      [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
      },
      error, files);
}

}  // namespace lv::terminal
