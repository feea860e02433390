// Small console fonts built in the test, so that the glyphs drawn are known bit for bit.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace lv::raster::testing {

using Glyphs = std::map<char32_t, std::vector<std::uint8_t>>;

// A PSF1 font of 256 glyphs of `height` rows: glyph 0 blank and unmapped, then one glyph per
// entry of `glyphs` in code-point order, each mapped to its code point.
inline std::string MakePsf1(int height, const Glyphs& glyphs) {
  std::string bytes = {0x36, 0x04, 0x02, static_cast<char>(height)};
  std::string table;
  bytes.append(static_cast<std::size_t>(height), '\0');  // glyph 0
  table += "\xFF\xFF";
  int count = 1;
  for (const auto& [cp, rows] : glyphs) {
    for (int r = 0; r < height; ++r)
      bytes += static_cast<char>(r < static_cast<int>(rows.size()) ? rows[r] : 0);
    table += static_cast<char>(cp & 0xFF);
    table += static_cast<char>((cp >> 8) & 0xFF);
    table += "\xFF\xFF";
    ++count;
  }
  for (; count < 256; ++count) {
    bytes.append(static_cast<std::size_t>(height), '\0');
    table += "\xFF\xFF";
  }
  return bytes + table;
}

inline void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The same as a PSF2 font (glyphs of width 8), its table in UTF-8.
inline std::string MakePsf2(int height, const Glyphs& glyphs) {
  std::string bytes = "\x72\xB5\x4A\x86";
  Put32(bytes, 0);                                              // version
  Put32(bytes, 32);                                             // header size
  Put32(bytes, 1);                                              // flags: a Unicode table
  Put32(bytes, static_cast<std::uint32_t>(glyphs.size() + 1));  // glyphs
  Put32(bytes, static_cast<std::uint32_t>(height));             // bytes per glyph
  Put32(bytes, static_cast<std::uint32_t>(height));
  Put32(bytes, 8);
  std::string table = "\xFF";
  bytes.append(static_cast<std::size_t>(height), '\0');
  for (const auto& [cp, rows] : glyphs) {
    for (int r = 0; r < height; ++r)
      bytes += static_cast<char>(r < static_cast<int>(rows.size()) ? rows[r] : 0);
    cp437::AppendUtf8(table, cp);
    table += "\xFF";
  }
  return bytes + table;
}

// The letter A of the fixtures: 16 rows, each row's bits telling its row number apart.
inline std::vector<std::uint8_t> TestA() {
  return {0x00, 0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42,
          0x42, 0x42, 0x81, 0xC3, 0xE7, 0xFF, 0x01, 0x80};
}

// A glyph for every code of code page 437 but 0, each its own pattern of rows: a screen drawn
// with it shows every character it holds.
inline Glyphs EveryCodePage437Glyph(int height) {
  Glyphs glyphs;
  for (int code = 1; code < 256; ++code) {
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r)
      rows.push_back(static_cast<std::uint8_t>((code * 29 + r * 53) ^ (r << 4)));
    glyphs[cp437::ToUnicode(static_cast<std::uint8_t>(code))] = rows;
  }
  return glyphs;
}

}  // namespace lv::raster::testing
