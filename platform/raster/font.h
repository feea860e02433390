// Console bitmap fonts: PC Screen Font files (PSF1 and PSF2, plain or gzip'ed,
// as the console font packages ship them) decoded with their Unicode tables, and the 256
// glyphs of code page 437 picked from them for each character-cell height.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lv::raster {

// A font of 8-pixel-wide glyphs: one byte per glyph row, bit 7 the leftmost pixel.
struct PsfFont {
  int height = 0;
  int glyph_count = 0;
  std::vector<std::uint8_t> bitmaps;  // glyph_count * height bytes
  std::unordered_map<char32_t, int> glyph_of;

  // The rows of the glyph that shows the code point, or nullptr when the font has none.
  const std::uint8_t* Glyph(char32_t code_point) const;
};

// Decodes a PSF1 or PSF2 font. Fonts without a Unicode table are taken to be in code page 437
// order. nullopt for anything else (a damaged file, glyphs wider than 8 pixels).
std::optional<PsfFont> DecodePsf(std::string_view bytes);

// Reads a font file whole, decompressed; nothing when it cannot be read. How is the caller's:
// the console font packages ship gzip'ed files, a browser page plain ones.
using FontReader = std::function<std::optional<std::string>(const std::string& path)>;

// The glyphs of code page 437 at one cell height.
struct CellFont {
  int height = 0;
  std::vector<std::uint8_t> rows;  // 256 * height bytes

  const std::uint8_t* Glyph(std::uint8_t code) const {
    return rows.data() + static_cast<std::size_t>(code) * static_cast<std::size_t>(height);
  }
};

// Picks each code's glyph through its Unicode code point: from the first of `fonts` of the
// given height that has it, else from the taller cell font `tall` (when given) by taking evenly
// spaced rows, else a box, so a missing glyph shows as missing. Code 0 is a blank.
CellFont BuildCellFont(int height, const std::vector<const PsfFont*>& fonts,
                       const CellFont* tall = nullptr);

// The cell fonts the window draws with: 16 rows for the text screen and for 480-line modes,
// 14 for 350-line modes, 8 for 200-line modes.
struct FontSet {
  CellFont rows16;
  CellFont rows14;
  CellFont rows8;

  const CellFont& ForHeight(int cell_height) const;
};

// Where Debian's console font packages put their fonts.
inline constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts";

// The console fonts looked for in a folder, best first, per height.
struct FontFiles {
  std::vector<std::string> rows16{"default8x16.psf.gz", "Uni2-VGA16.psf.gz", "Lat15-VGA16.psf.gz"};
  std::vector<std::string> rows14{"Uni2-VGA14.psf.gz", "Lat15-VGA14.psf.gz"};
  std::vector<std::string> rows8{"Uni2-VGA8.psf.gz", "Lat15-VGA8.psf.gz"};
};

// Loads the font set from the fonts found in `folder`. Fails (nullopt, with a message in
// `error`) when no 16-row font is there; the other heights fall back to the 16-row glyphs.
std::optional<FontSet> LoadFontSet(const std::string& folder, const FontReader& read,
                                   std::string& error, const FontFiles& files = {});

// The font set from plain (not gzip'ed) copies of the console fonts in `folder`, named as the
// packages name them less ".gz": for a build with no compression library.
std::optional<FontSet> LoadPlainFontSet(const std::string& folder, std::string& error);

}  // namespace lv::raster
