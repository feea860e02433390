// Frames as PNG files (through libpng), for screen pictures a word processor or a slide takes.
#pragma once

#include <optional>
#include <string>

#include "platform/raster/frame.h"

namespace lv::raster {

// The frame as the bytes of a PNG file: a palette of the frame's colours in the order they first
// appear (every screen has at most 256), else 8-bit RGB. No time or text chunks, so the same
// frame always gives the same bytes. nullopt when libpng fails (an empty frame, no memory).
std::optional<std::string> EncodePng(const Frame& frame);

}  // namespace lv::raster
