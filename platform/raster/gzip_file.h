// Reads a file that may be gzip-compressed (as the console font packages ship their fonts).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lv::raster {

// The file's bytes, decompressed when it is gzip'ed and as they stand when it is not; nothing
// when it cannot be read or holds more than `max_bytes`.
std::optional<std::string> ReadGzipFile(const std::string& path,
                                        std::size_t max_bytes = std::size_t{8} << 20);

}  // namespace lv::raster
