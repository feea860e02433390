// Reading PNG files back in the tests, with libpng's own reader: what any program that opens
// the picture would see.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/frame.h"

namespace lv::raster::testing {

// The picture's pixels as 0xRRGGBB, whatever its colour type; nullopt when libpng refuses it.
inline std::optional<Frame> DecodePng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  Frame frame;
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    frame.pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 |
                           static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
  return frame;
}

// The chunks of a PNG file by type, in order ("IHDR", "PLTE", "IDAT", ...).
inline std::vector<std::string> ChunkTypes(std::string_view bytes) {
  std::vector<std::string> types;
  std::size_t at = 8;  // after the signature
  while (at + 8 <= bytes.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    const std::size_t length =
        static_cast<std::size_t>(byte(0)) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    types.emplace_back(bytes.substr(at + 4, 4));
    at += 12 + length;
  }
  return types;
}

}  // namespace lv::raster::testing
