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

// How the programs read the fonts of `folder`: as the console font packages ship them, and for
// the system's folder (kConsoleFontFolder) completed by the fonts built into the programs, so a
// machine without a console font package still has them. Another folder (a test's) holds
// exactly what is in it.
FontReader ConsoleFontReader(const std::string& folder);

// The font set from the console fonts in `folder`, read by ConsoleFontReader.
std::optional<FontSet> LoadConsoleFonts(const std::string& folder, std::string& error);

}  // namespace lv::raster
