/*
 * Searches the compiled-in font table by file name and wraps a caller's reader so that it falls
 * back on that table.
 */
#include "platform/raster/builtin_fonts.h"

#include <iterator>
#include <utility>

#include "platform/raster/builtin_font_data.h"

namespace lv::raster {

std::optional<std::string> BuiltinFontFile(std::string_view file_name) {
  for (const BuiltinFontData& font : kBuiltinFontData) {
    if (font.bytes != nullptr && font.name == file_name) {
      return std::string(reinterpret_cast<const char*>(font.bytes), font.size);
    }
  }
  return std::nullopt;
}

int BuiltinFontCount() { return static_cast<int>(std::size(kBuiltinFontData)) - 1; }

FontReader WithBuiltinFonts(FontReader read) {
  return [read = std::move(read)](const std::string& path) {
    std::optional<std::string> bytes = read(path);
    // The table is keyed by bare file name. In a path without a slash, npos + 1 is 0, keeping it
    // whole.
    if (!bytes) bytes = BuiltinFontFile(path.substr(path.find_last_of('/') + 1));
    return bytes;
  };
}

}  // namespace lv::raster
