// The console fonts built into the programs, so that they draw their pictures (window, sixel,
// PNG) where no console font package is installed: a server without a desktop needs none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/raster/font.h"

namespace lv::raster {

// The bytes of the built-in console font of that file name ("Uni2-VGA16.psf.gz", as the
// console font package names it; the bytes are decompressed). Nothing for a font that is not
// built in, and for any font in a build made without them.
std::optional<std::string> BuiltinFontFile(std::string_view file_name);

// How many fonts are built in.
int BuiltinFontCount();

// A reader that reads with `read` and, where that finds nothing, takes the built-in copy of the
// file of that name.
FontReader WithBuiltinFonts(FontReader read);

}  // namespace lv::raster
