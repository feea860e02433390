// The code page a dBASE table's text is stored in, named by header byte 29 (the language
// driver), and that text as the screen shows it: each character as its code page 437 glyph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lv::db {

// Header byte 29.
inline constexpr int kLanguageDriverOffset = 29;

// Shown for a character that code page 437 has no glyph for (a small square: the sign of a
// missing glyph), and for a byte its code page leaves undefined.
inline constexpr char kMissingGlyph = static_cast<char>(0xFE);

// How a table's text bytes become screen codes. The default shows the bytes as stored: byte 0
// (no code page named), code page 437 itself, and language drivers no reader knows.
class CodePage {
 public:
  CodePage() = default;
  // The code page the language driver byte names, as dBASE, FoxPro and the well-known readers
  // take it: 0x01 437, 0x02 850, 0x03 and 0x57 1252, 0x64 852, 0x65 866, 0xC8 1250, 0xC9 1251...
  static CodePage OfLanguageDriver(std::uint8_t driver);

  // The code page's number (437 for text shown as stored).
  int Number() const { return number_; }
  bool AsStored() const { return kind_ == Kind::kAsStored; }

  // The text in screen codes, one per stored byte, so that a field keeps its width. A code page
  // of two-byte characters (the East Asian ones) has no single glyph for a byte: each byte of
  // such a character shows as kMissingGlyph.
  std::string ToScreen(std::string_view stored) const;

 private:
  enum class Kind { kAsStored, kSingleByte, kDoubleByte };
  Kind kind_ = Kind::kAsStored;
  int number_ = 437;
  const std::uint8_t* upper_ = nullptr;  // screen codes of bytes 0x80..0xFF (kSingleByte)
};

}  // namespace lv::db
