/*
 * Converts between code page 437 and Unicode through one table, indexed by code in one direction
 * and searched through a map built from it in the other. The string functions join these lookups
 * to a UTF-8 encoder and decoder. Code 0 does not survive a round trip: it goes out as a blank and
 * comes back as 32.
 */
#include "platform/cp437.h"

#include <array>
#include <map>

namespace lv::cp437 {
namespace {

// The glyphs of code page 437, sixteen to a row, written as the characters themselves so a
// reader can check them. Code 0 is shown as a blank.
constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// With 256 entries, no std::uint8_t index can fall outside the table.
static_assert(kGlyphs.size() == 256, "one glyph per code");

const std::map<char32_t, std::uint8_t>& ReverseMap() {
  static const std::map<char32_t, std::uint8_t> reverse = [] {
    std::map<char32_t, std::uint8_t> m;
    // Counts down so that the lowest code would win if a glyph stood twice; code 0 is left out
    // because its blank belongs to 32.
    for (int code = 255; code >= 1; --code) m[kGlyphs[code]] = static_cast<std::uint8_t>(code);
    m[U' '] = ' ';
    return m;
  }();
  return reverse;
}

}  // namespace

char32_t ToUnicode(std::uint8_t code) { return kGlyphs[code]; }

std::optional<std::uint8_t> FromUnicode(char32_t code_point) {
  // Control characters keep their own value here, though ToUnicode gives them glyphs: a line feed
  // becomes code 10, which ToUnicode turns into ◙.
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  const auto& reverse = ReverseMap();
  auto it = reverse.find(code_point);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For example U+2502 (│) becomes E2 94 82: its top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(std::uint8_t code) {
  std::string out;
  AppendUtf8(out, ToUnicode(code));
  return out;
}

std::string ToUtf8(const std::string& cp437_text) {
  std::string out;
  out.reserve(cp437_text.size());
  for (char c : cp437_text) AppendUtf8(out, ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::vector<char32_t> Utf8CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // A stray continuation byte cannot start a character, so it is dropped alone and decoding
    // resumes at the next byte.
    if (extra < 0) continue;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
    char32_t cp = extra == 0 ? lead : (lead & (0x3F >> extra));
    int k = 0;
    for (; k < extra && i < utf8.size(); ++k, ++i) {
      const auto next = static_cast<unsigned char>(utf8[i]);
      // Leaves i on the byte that does not fit, so it is tried as a lead itself: C3 41 gives just
      // "A".
      if ((next & 0xC0) != 0x80) break;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (k == extra) out.push_back(cp);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  for (char32_t cp : Utf8CodePoints(utf8)) out += static_cast<char>(FromUnicode(cp).value_or('?'));
  return out;
}

}  // namespace lv::cp437
