/*
 * Encodes a frame as PNG in memory, as a palette image where the colours allow it and as plain RGB
 * otherwise. EncodePng checks the frame, tries IndexColours, and passes either the indexes with
 * their palette or the output of RgbBytes to Write. Write runs libpng twice, first to learn the
 * size and then to fill the buffer.
 */
#include "platform/raster/png.h"

#include <png.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lv::raster {
namespace {

constexpr std::size_t kMaxPaletteSize = 256;

// Each pixel as an index into `palette` (RGB triples), or false when the frame has more colours
// than a palette holds.
bool IndexColours(const Frame& frame, std::vector<std::uint8_t>& indexes,
                  std::vector<std::uint8_t>& palette) {
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  indexes.reserve(frame.pixels.size());
  for (std::uint32_t colour : frame.pixels) {
    // The size is read before the insertion, so new colours are numbered 0, 1, 2 and on, matching
    // their place in the palette. The 257th would wrap to 0 in eight bits, but the check below
    // returns before that index is used.
    auto [it, added] = index_of.try_emplace(colour, static_cast<std::uint8_t>(index_of.size()));
    if (added) {
      if (index_of.size() > kMaxPaletteSize) return false;
      palette.push_back(static_cast<std::uint8_t>(colour >> 16));
      palette.push_back(static_cast<std::uint8_t>(colour >> 8));
      palette.push_back(static_cast<std::uint8_t>(colour));
    }
    indexes.push_back(it->second);
  }
  return true;
}

std::vector<std::uint8_t> RgbBytes(const Frame& frame) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(frame.pixels.size() * 3);
  for (std::uint32_t colour : frame.pixels) {
    rgb.push_back(static_cast<std::uint8_t>(colour >> 16));
    rgb.push_back(static_cast<std::uint8_t>(colour >> 8));
    rgb.push_back(static_cast<std::uint8_t>(colour));
  }
  return rgb;
}

// libpng's simplified writer: it takes a palette of up to 16 entries as 4-bit pixels, and
// writes no chunk that depends on the moment or the machine.
std::optional<std::string> Write(png_image& image, const void* pixels, const void* colormap) {
  png_alloc_size_t size = 0;
  // The macro takes the image itself, not its address. The row stride of 0 tells libpng that the
  // rows are packed without padding.
  if (!png_image_write_get_memory_size(image, size, 0, pixels, 0, colormap)) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // The second call sets size to the bytes really written, so the string is cut to that length.
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::optional<std::string> EncodePng(const Frame& frame) {
  // libpng gets bare pointers and trusts width and height, so a pixel count that disagrees with
  // them must stop here.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<std::size_t>(frame.width) * frame.height)
    return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);

  std::vector<std::uint8_t> indexes;
  std::vector<std::uint8_t> palette;
  if (IndexColours(frame, indexes, palette)) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size() / 3);
    return Write(image, indexes.data(), palette.data());
  }
  image.format = PNG_FORMAT_RGB;
  const std::vector<std::uint8_t> rgb = RgbBytes(frame);
  return Write(image, rgb.data(), nullptr);
}

}  // namespace lv::raster
