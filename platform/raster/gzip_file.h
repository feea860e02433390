// Reads files that may be gzip-compressed, as the console font packages ship their fonts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/raster/font.h"

namespace lv::raster {

// The file's bytes, decompressed when it is gzip'ed and as they stand when it is not; nothing
// when it cannot be read or holds more than `max_bytes`.
std::optional<std::string> ReadGzipFile(const std::string& path,
                                        std::size_t max_bytes = std::size_t{8} << 20);

// A font file as the console font packages ship it (gzip'ed, at most 8 MiB decompressed).
std::optional<std::string> ReadConsoleFontFile(const std::string& path);

// The font set from the console fonts in `folder`, as the packages ship them.
std::optional<FontSet> LoadConsoleFonts(const std::string& folder, std::string& error);

}  // namespace lv::raster
