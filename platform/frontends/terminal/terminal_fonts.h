// The console fonts that text in sixel pictures is drawn with.
#pragma once

#include <optional>
#include <string>

#include "platform/raster/font.h"

namespace lv::terminal {

// The fonts found in `folder`; nullopt, with a message in `error`, when there are none (the
// terminal then shows graphics as characters).
std::optional<raster::FontSet> LoadTerminalFonts(const std::string& folder, std::string& error);

}  // namespace lv::terminal
