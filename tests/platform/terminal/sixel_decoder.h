// A small sixel decoder for tests: the pictures (DCS … q … ST) in a byte stream, painted onto a
// canvas of colours in percent (as sixel gives them), each at the cell its cursor move names.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace lv::test {

// A colour as sixel carries it: red, green and blue in percent, packed as r << 16 | g << 8 | b;
// kUnpainted where no picture drew.
using SixelColour = std::uint32_t;
inline constexpr SixelColour kUnpainted = 0xffffffff;

inline SixelColour SixelColourOf(std::uint32_t rgb) {
  auto percent = [](std::uint32_t channel) {
    return static_cast<std::uint32_t>((channel * 200 + 255) / 510);  // rounded to nearest
  };
  return percent(rgb >> 16 & 0xff) << 16 | percent(rgb >> 8 & 0xff) << 8 | percent(rgb & 0xff);
}

struct SixelCanvas {
  SixelCanvas(int w, int h, int cell_w, int cell_h)
      : width(w),
        height(h),
        cell_width(cell_w),
        cell_height(cell_h),
        pixels(static_cast<std::size_t>(w) * h, kUnpainted) {}

  SixelColour At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

  // Paints every picture of the stream; the text between them is skipped but for "ESC [ r ; c H",
  // which places the next picture. Returns "" or what was wrong with the stream.
  std::string Paint(const std::string& bytes) {
    int row = 1;
    int column = 1;
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (bytes.compare(at, 2, "\x1b[") == 0) {
        std::size_t end = at + 2;
        while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                      bytes[end] == ';' || bytes[end] == '?')) {
          ++end;
        }
        if (end < bytes.size() && bytes[end] == 'H') {
          row = std::atoi(bytes.c_str() + at + 2);
          const std::size_t semi = bytes.find(';', at);
          column = semi < end ? std::atoi(bytes.c_str() + semi + 1) : 1;
        }
        at = end + 1;
        continue;
      }
      if (bytes.compare(at, 2, "\x1bP") == 0) {
        const std::size_t end = bytes.find("\x1b\\", at);
        if (end == std::string::npos) return "a picture without its end";
        std::string error = PaintPicture(bytes.substr(at + 2, end - at - 2),
                                         (column - 1) * cell_width, (row - 1) * cell_height);
        if (!error.empty()) return error;
        pictures += 1;
        at = end + 2;
        continue;
      }
      ++at;
    }
    return {};
  }

  int width, height, cell_width, cell_height;
  std::vector<SixelColour> pixels;
  int pictures = 0;
  std::vector<int> picture_heights;  // as their raster attributes say
  std::vector<int> picture_widths;

 private:
  static int Number(const std::string& text, std::size_t& at) {
    int value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      value = value * 10 + (text[at++] - '0');
    }
    return value;
  }

  std::string PaintPicture(const std::string& body, int left, int top) {
    std::size_t at = body.find('q');
    if (at == std::string::npos) return "no q in the picture's introducer";
    ++at;
    std::map<int, SixelColour> registers;
    int colour = 0;
    int x = 0;
    int band = 0;
    int declared_height = -1;
    int declared_width = -1;
    while (at < body.size()) {
      const char c = body[at];
      if (c == '"') {
        ++at;
        const int pan = Number(body, at);
        if (body[at] == ';') ++at;
        const int pad = Number(body, at);
        if (pan != 1 || pad != 1) return "pixels not square";
        if (body[at] == ';') ++at;
        const int w = Number(body, at);
        if (body[at] == ';') ++at;
        declared_height = Number(body, at);
        picture_heights.push_back(declared_height);
        picture_widths.push_back(w);
        declared_width = w;
        if (left + w > width)
          return "picture " + std::to_string(w) + " wide at " + std::to_string(left) +
                 ": off the canvas";
      } else if (c == '#') {
        ++at;
        const int n = Number(body, at);
        if (at < body.size() && body[at] == ';') {
          ++at;
          if (Number(body, at) != 2) return "a colour not in RGB";
          int rgb[3];
          for (int& channel : rgb) {
            if (body[at] != ';') return "a colour without three channels";
            ++at;
            channel = Number(body, at);
            if (channel > 100) return "a channel over 100 %";
          }
          registers[n] = static_cast<SixelColour>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
        }
        colour = n;
        if (registers.count(colour) == 0) return "colour " + std::to_string(n) + " not defined";
      } else if (c == '!') {
        ++at;
        const int count = Number(body, at);
        if (at >= body.size()) return "a repeat without its sixel";
        if (!Sixel(body[at++], count, x, band * 6, left, top, registers[colour], declared_width,
                   declared_height))
          return "drawn outside the picture";
      } else if (c == '$') {
        x = 0;
        ++at;
      } else if (c == '-') {
        x = 0;
        ++band;
        ++at;
      } else if (c >= '?' && c <= '~') {
        if (!Sixel(c, 1, x, band * 6, left, top, registers[colour], declared_width,
                   declared_height))
          return "drawn outside the picture";
        ++at;
      } else {
        return std::string("unexpected byte ") + std::to_string(static_cast<int>(c));
      }
    }
    return {};
  }

  // Paints `count` copies of a sixel at picture row `y0` (the picture's corner at canvas pixel
  // `left`, `top`); false when a pixel lies outside the picture's declared size.
  bool Sixel(char c, int count, int& x, int y0, int left, int top, SixelColour colour,
             int declared_width, int declared_height) {
    const int bits = c - '?';
    for (int k = 0; k < count; ++k, ++x) {
      for (int r = 0; r < 6; ++r) {
        if ((bits & (1 << r)) == 0) continue;
        if (declared_height >= 0 && y0 + r >= declared_height) return false;
        if (declared_width >= 0 && x >= declared_width) return false;
        const int cx = left + x;
        const int cy = top + y0 + r;
        if (cx < width && cy < height) pixels[static_cast<std::size_t>(cy) * width + cx] = colour;
      }
    }
    return true;
  }
};

}  // namespace lv::test
