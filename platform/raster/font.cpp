/*
 * Turns console font files into the per-height glyph tables that text is drawn from. DecodePsf
 * tells the two formats apart by their magic bytes and yields the bitmaps with a map from code
 * point to glyph number. LoadFontSet reads the named files through the caller's reader, drops
 * those missing or undecodable, and has BuildCellFont pick a glyph for each code page 437 code.
 * The 16-row font is built first, since the 14- and 8-row ones borrow its rows where their own
 * files lack a glyph. LoadPlainFontSet runs the same path over uncompressed files with a reader of
 * its own.
 */
#include "platform/raster/font.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/cp437.h"

namespace lv::raster {
namespace {

// PSF1 header: 2 magic bytes, a mode byte, the glyph height.
constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;     // 512 glyphs instead of 256
constexpr std::uint8_t kPsf1ModeHasTab = 0x02;  // a Unicode table follows the glyphs
constexpr std::uint8_t kPsf1ModeHasSeq = 0x04;  // ... with sequences
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;  // ends one glyph's entry
constexpr std::uint16_t kPsf1StartSeq = 0xFFFE;   // the rest of the entry is sequences

// PSF2 header: eight little-endian 32-bit words at these offsets.
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf2HeaderSizeOffset = 8;
constexpr std::size_t kPsf2FlagsOffset = 12;
constexpr std::size_t kPsf2LengthOffset = 16;
constexpr std::size_t kPsf2CharSizeOffset = 20;
constexpr std::size_t kPsf2HeightOffset = 24;
constexpr std::size_t kPsf2WidthOffset = 28;
constexpr std::size_t kPsf2MinHeader = 32;
constexpr std::uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2StartSeq = 0xFE;

// Sanity limits: a console font has at most a few thousand glyphs of at most 32 rows.
constexpr std::uint32_t kMaxGlyphs = 65536;
constexpr std::uint32_t kMaxHeight = 64;

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

// Lowest byte first on every host: 10 00 00 00 in hex gives 16. The caller makes sure that at + 3
// lies inside the bytes.
std::uint32_t Word32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Byte(bytes, at)) |
         static_cast<std::uint32_t>(Byte(bytes, at + 1)) << 8 |
         static_cast<std::uint32_t>(Byte(bytes, at + 2)) << 16 |
         static_cast<std::uint32_t>(Byte(bytes, at + 3)) << 24;
}

// A font without a table has its glyphs in code page 437 order.
void MapAsCodePage437(PsfFont& font) {
  // The code page ends at 255, so a font of 512 glyphs maps only its first 256. Were two codes to
  // share a code point, emplace would keep the lower.
  for (int code = 0; code < std::min(font.glyph_count, 256); ++code)
    font.glyph_of.emplace(cp437::ToUnicode(static_cast<std::uint8_t>(code)), code);
}

std::optional<PsfFont> DecodePsf1(std::string_view bytes) {
  if (bytes.size() < kPsf1HeaderSize) return std::nullopt;
  const std::uint8_t mode = Byte(bytes, 2);
  PsfFont font;
  font.height = Byte(bytes, 3);
  font.glyph_count = (mode & kPsf1Mode512) ? 512 : 256;
  const std::size_t glyph_bytes = static_cast<std::size_t>(font.glyph_count) * font.height;
  // The size is checked before the bitmaps are copied. For 256 glyphs of 16 rows the file needs at
  // least 4 + 4096 bytes.
  if (font.height == 0 || bytes.size() < kPsf1HeaderSize + glyph_bytes) return std::nullopt;
  font.bitmaps.assign(bytes.begin() + kPsf1HeaderSize,
                      bytes.begin() + static_cast<std::ptrdiff_t>(kPsf1HeaderSize + glyph_bytes));
  if (!(mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq))) {
    MapAsCodePage437(font);
    return font;
  }
  std::size_t at = kPsf1HeaderSize + glyph_bytes;
  // Entries follow glyph order, so the glyph number is just the count of separators passed. A
  // table cut short still gives a font; the glyphs after the cut get no code point.
  for (int glyph = 0; glyph < font.glyph_count && at + 1 < bytes.size(); ++glyph) {
    bool in_sequences = false;
    while (at + 1 < bytes.size()) {
      auto value = static_cast<std::uint16_t>(Byte(bytes, at) | Byte(bytes, at + 1) << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1StartSeq) in_sequences = true;
      // A sequence (a letter and its combining marks) names no single code point.
      if (!in_sequences) font.glyph_of.emplace(value, glyph);
    }
  }
  return font;
}

std::optional<PsfFont> DecodePsf2(std::string_view bytes) {
  if (bytes.size() < kPsf2MinHeader) return std::nullopt;
  const std::uint32_t header_size = Word32(bytes, kPsf2HeaderSizeOffset);
  const std::uint32_t flags = Word32(bytes, kPsf2FlagsOffset);
  const std::uint32_t length = Word32(bytes, kPsf2LengthOffset);
  const std::uint32_t char_size = Word32(bytes, kPsf2CharSizeOffset);
  const std::uint32_t height = Word32(bytes, kPsf2HeightOffset);
  const std::uint32_t width = Word32(bytes, kPsf2WidthOffset);
  // One byte per row is all PsfFont can hold, so the width may not pass 8 and the glyph size must
  // equal the height. The limits also bound the product below to 65536 * 64 bytes, 4 MiB.
  if (width == 0 || width > 8 || height == 0 || height > kMaxHeight || length == 0 ||
      length > kMaxGlyphs || char_size != height || header_size < kPsf2MinHeader)
    return std::nullopt;
  const std::size_t glyph_bytes = static_cast<std::size_t>(length) * char_size;
  if (bytes.size() < header_size + glyph_bytes) return std::nullopt;
  PsfFont font;
  font.height = static_cast<int>(height);
  font.glyph_count = static_cast<int>(length);
  // The glyphs start where the header says it ends, which may be later than byte 32.
  font.bitmaps.assign(bytes.begin() + header_size,
                      bytes.begin() + static_cast<std::ptrdiff_t>(header_size + glyph_bytes));
  if (!(flags & kPsf2HasUnicodeTable)) {
    MapAsCodePage437(font);
    return font;
  }
  std::size_t at = header_size + glyph_bytes;
  for (int glyph = 0; glyph < font.glyph_count && at < bytes.size(); ++glyph) {
    bool in_sequences = false;
    while (at < bytes.size()) {
      std::uint8_t lead = Byte(bytes, at);
      // 0xFF and 0xFE never occur in UTF-8, so both marks can be tested before an entry is
      // decoded.
      if (lead == kPsf2Separator) {
        ++at;
        break;
      }
      if (lead == kPsf2StartSeq) {
        in_sequences = true;
        ++at;
        continue;
      }
      // An entry that is no UTF-8 names no character: it is skipped.
      const cp437::Utf8Char entry = cp437::DecodeUtf8At(bytes, at);
      at += entry.length;
      if (!in_sequences && entry.code_point) font.glyph_of.emplace(*entry.code_point, glyph);
    }
  }
  return font;
}

// An outlined box: what a glyph missing from every font shows.
void DrawBox(std::uint8_t* rows, int height) {
  // A height of 16 gives a box from row 2 to row 13, a height of 8 one from row 1 to row 6. 0x7E
  // sets the six inner pixels, 0x42 only the two sides.
  const int top = height >= 14 ? 2 : 1;
  const int bottom = height - 1 - top;
  for (int r = top; r <= bottom; ++r) rows[r] = (r == top || r == bottom) ? 0x7E : 0x42;
}

}  // namespace

const std::uint8_t* PsfFont::Glyph(char32_t code_point) const {
  auto it = glyph_of.find(code_point);
  if (it == glyph_of.end() || it->second >= glyph_count) return nullptr;
  return bitmaps.data() + static_cast<std::size_t>(it->second) * static_cast<std::size_t>(height);
}

std::optional<PsfFont> DecodePsf(std::string_view bytes) {
  if (bytes.size() >= 2 && Byte(bytes, 0) == kPsf1Magic0 && Byte(bytes, 1) == kPsf1Magic1)
    return DecodePsf1(bytes);
  if (bytes.size() >= 4 && std::equal(std::begin(kPsf2Magic), std::end(kPsf2Magic),
                                      reinterpret_cast<const std::uint8_t*>(bytes.data())))
    return DecodePsf2(bytes);
  return std::nullopt;
}

CellFont BuildCellFont(int height, const std::vector<const PsfFont*>& fonts, const CellFont* tall) {
  CellFont cell;
  cell.height = height;
  cell.rows.assign(256 * static_cast<std::size_t>(height), 0);
  for (int code = 1; code < 256; ++code) {
    std::uint8_t* out = cell.rows.data() + static_cast<std::size_t>(code) * height;
    const char32_t cp = cp437::ToUnicode(static_cast<std::uint8_t>(code));
    const std::uint8_t* glyph = nullptr;
    for (const PsfFont* font : fonts) {
      // A failed lookup sets glyph back to nullptr, so after the loop it is non-null only when
      // some font had the character.
      if (font != nullptr && font->height == height && (glyph = font->Glyph(cp)) != nullptr) break;
    }
    if (glyph != nullptr) {
      std::copy(glyph, glyph + height, out);
      continue;
    }
    if (tall != nullptr && tall->height > 0) {
      // Rows taken from the middle of each band of the taller glyph.
      glyph = tall->Glyph(static_cast<std::uint8_t>(code));
      // Halving 16 rows to 8 takes rows 1, 3, 5 up to 15; going from 16 to 14 drops rows 3 and 11.
      // The index stays below tall->height, as 2 * r + 1 is less than 2 * height.
      for (int r = 0; r < height; ++r) out[r] = glyph[(2 * r + 1) * tall->height / (2 * height)];
      continue;
    }
    if (cp == U' ' || cp == U'\u00A0') continue;  // blanks need no glyph
    DrawBox(out, height);
  }
  return cell;
}

const CellFont& FontSet::ForHeight(int cell_height) const {
  if (cell_height == 8) return rows8;
  if (cell_height == 14) return rows14;
  return rows16;
}

std::optional<FontSet> LoadFontSet(const std::string& folder, const FontReader& read,
                                   std::string& error, const FontFiles& files) {
  auto load_all = [&](const std::vector<std::string>& names) {
    std::vector<PsfFont> fonts;
    for (const std::string& name : names) {
      std::optional<std::string> bytes = read((std::filesystem::path(folder) / name).string());
      if (!bytes) continue;
      if (auto font = DecodePsf(*bytes)) fonts.push_back(std::move(*font));
    }
    return fonts;
  };
  auto pointers = [](const std::vector<PsfFont>& fonts) {
    std::vector<const PsfFont*> out;
    out.reserve(fonts.size());
    for (const PsfFont& font : fonts) out.push_back(&font);
    return out;
  };
  std::vector<PsfFont> fonts16 = load_all(files.rows16);
  // A file under a 16-row name may decode to another height; dropping it here makes the check
  // below fail rather than yield a set of boxes.
  std::erase_if(fonts16, [](const PsfFont& f) { return f.height != 16; });
  if (fonts16.empty()) {
    error = "no 8 x 16 console font found in " + folder +
            " (Debian: apt-get install console-data console-setup-linux)";
    return std::nullopt;
  }
  std::vector<PsfFont> fonts14 = load_all(files.rows14);
  std::vector<PsfFont> fonts8 = load_all(files.rows8);
  FontSet set;
  // The pointers refer into the vectors, which must stay unchanged until BuildCellFont returns.
  // rows16 must be complete before the next two calls read it; a box drawn there for a missing
  // character is passed down to them too.
  set.rows16 = BuildCellFont(16, pointers(fonts16), nullptr);
  set.rows14 = BuildCellFont(14, pointers(fonts14), &set.rows16);
  set.rows8 = BuildCellFont(8, pointers(fonts8), &set.rows16);
  return set;
}

std::optional<FontSet> LoadPlainFontSet(const std::string& folder, std::string& error) {
  FontFiles plain;
  for (auto* names : {&plain.rows16, &plain.rows14, &plain.rows8}) {
    for (std::string& name : *names) {
      if (name.ends_with(".gz")) name.resize(name.size() - 3);
    }
  }
  const FontReader read = [](const std::string& path) -> std::optional<std::string> {
    // A console font is a few kilobytes: a cap keeps a wrong file from filling the memory.
    constexpr std::size_t kMaxFontBytes = std::size_t{8} << 20;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.get())) {
      bytes.append(buffer, got);
      // Tested after each block, so at most one buffer beyond the cap is held.
      if (bytes.size() > kMaxFontBytes) return std::nullopt;
    }
    // A read that failed part way (or a folder of that name) is no font, not a shorter one.
    if (std::ferror(in.get()) != 0) return std::nullopt;
    return bytes;
  };
  return LoadFontSet(folder, read, error, plain);
}

}  // namespace lv::raster
